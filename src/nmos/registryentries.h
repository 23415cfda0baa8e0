#pragma once

#include "nmos/nmosclient.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The resources a registry holds, each list by id.
struct RegistryResources
{
    QHash<QString, QJsonObject> nodes;
    QHash<QString, QJsonObject> devices;
    QHash<QString, QJsonObject> senders;
    QHash<QString, QJsonObject> receivers;
    QHash<QString, QJsonObject> flows;
};

// A listed sender or receiver and its node. Its connectionApi is the device's IS-05 v1.1
// Connection API (its "controls" entry of type urn:x-nmos:control:sr-ctrl/v1.1); empty when
// the device lists none.
struct RegistrySender
{
    SenderConnection connection;
    QString nodeId;
};

struct RegistryReceiver
{
    ReceiverConnection connection;
    QString nodeId;
};

struct RegistryEntries
{
    QList<RegistrySender> senders;
    QList<RegistryReceiver> receivers;
};

// The entries the peer-to-peer path would list for the same nodes: video senders and video
// receivers, the node's label as its name and its first http endpoint in api.endpoints (else
// its first https one) as its address, shown as "host:port", the first label of a node winning (for
// receivers a receiver of any format uses up its label), no two entries of the same text, sorted by
// text. A node's resources are taken in id order, as a registry gives no order of its own. A node
// without an http or https endpoint lists nothing.
RegistryEntries registryEntries(const RegistryResources &resources);

// The entries of one node, by the same rules, from the ids of its senders and receivers in
// any order; ids of other nodes' resources are skipped.
RegistryEntries registryNodeEntries(const RegistryResources &resources, const QString &nodeId,
                                    QStringList senderIds, QStringList receiverIds);

// The name a node's entries begin with: its label, else its hostname, else its id.
QString registryNodeName(const QJsonObject &node, const QString &nodeId);

// The node address (NmosApi's form: "https://" before host:port for https) of the node's
// first http endpoint, else of its first https one; empty when there is none.
QString registryNodeAddress(const QJsonObject &node);
