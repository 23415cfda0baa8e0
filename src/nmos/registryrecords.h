#pragma once

#include "nmos/devicecontrols.h"
#include "nmos/endpointresource.h"
#include "nmos/nmosformats.h"
#include "nmos/registryentries.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// What the registry's state keeps of each resource: the fields its entries, status lines,
// patching and change detection read, already in the form they are read in, and no JSON.
// A kept JSON object cost several hundred bytes a resource.

struct RegistryNodeRecord
{
    QString version;
    QString name; // registryNodeName
    RegistryNodeEndpoint endpoint;
};

struct RegistryDeviceRecord
{
    QString version;
    QString label;
    QString nodeId;
    ConnectionControl control;
    // As read, for the plant view, which reads them itself.
    QJsonArray controls;
};

// The plant view holds receivers' caps against a flow's attributes: the flow is kept as read.
struct RegistryFlowRecord
{
    QString version;
    NmosFormat::Essence essence = NmosFormat::Essence::Other;
    QJsonObject flow;
};

// A sender's essence is its flow's, read when the sender is asked for.
struct RegistrySenderRecord
{
    QString version;
    QString flowId;
    EndpointResource endpoint;
};

struct RegistryReceiverRecord
{
    QString version;
    QString format;
    EndpointResource endpoint;
    QJsonObject caps; // for the plant view
};

namespace RegistryRecords {

RegistryNodeRecord node(const QJsonObject &node, const QString &id);
RegistryDeviceRecord device(const QJsonObject &device);
RegistryFlowRecord flow(const QJsonObject &flow);
RegistrySenderRecord sender(const QJsonObject &sender);
RegistryReceiverRecord receiver(const QJsonObject &receiver);

// Whether a resource read again says the same as its record: a sync grain or a relisted page
// mostly repeats what is known.
bool same(const RegistryNodeRecord &a, const RegistryNodeRecord &b);
bool same(const RegistryDeviceRecord &a, const RegistryDeviceRecord &b);
bool same(const RegistryFlowRecord &a, const RegistryFlowRecord &b);
bool same(const RegistrySenderRecord &a, const RegistrySenderRecord &b);
bool same(const RegistryReceiverRecord &a, const RegistryReceiverRecord &b);

} // namespace RegistryRecords
