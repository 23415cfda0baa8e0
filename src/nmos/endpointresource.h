#pragma once

#include "nmos/nmosformats.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// A sender or receiver as the endpoint rules and the status lines read it, whichever API it
// was read from.
struct EndpointResource
{
    QString id;
    QString label;
    // Its "device_id"; for a resource that names none, the device whose deprecated
    // "senders" or "receivers" list holds it.
    QString deviceId;
    // A receiver's format; a sender's is its flow's.
    NmosFormat::Essence essence = NmosFormat::Essence::Other;
    // Its BCP-002-01 group hint: empty name when it carries none.
    QString groupName;
    QString groupRole;
    bool groupOfNode = false; // scope "node": the group spans the node's devices
    QString manifestHref; // senders only
    // Its "subscription": whether it is active, and the sender (of a receiver) or receiver
    // (of a sender) it names.
    bool active = false;
    QString subscribedId;
};

// The senders and receivers of one node, each list in id order with one resource per id.
struct NodeResources
{
    QVector<EndpointResource> senders;
    QVector<EndpointResource> receivers;
};

namespace EndpointResources {

// One IS-04 sender, with the "format" of its flow.
EndpointResource sender(const QJsonObject &sender, const QJsonValue &flowFormat);
EndpointResource receiver(const QJsonObject &receiver);

// Brings a node's lists into id order, the first of several resources with one id kept.
void sortById(QVector<EndpointResource> &resources);

// A node's own Node API lists; the devices' deprecated id lists are read only for the
// resources that carry no "device_id".
NodeResources fromNodeLists(const QJsonArray &devices, const QJsonArray &senders,
                            const QJsonArray &flows, const QJsonArray &receivers);

// The resource with this id; null when there is none.
const EndpointResource *find(const QVector<EndpointResource> &resources, const QString &id);

} // namespace EndpointResources
