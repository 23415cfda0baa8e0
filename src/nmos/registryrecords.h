#pragma once

#include "nmos/devicecontrols.h"
#include "nmos/endpointresource.h"
#include "nmos/nmosformats.h"
#include "nmos/registryentries.h"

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
    QString nodeId;
    ConnectionControl control;
};

struct RegistryFlowRecord
{
    QString version;
    NmosFormat::Essence essence = NmosFormat::Essence::Other;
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
    EndpointResource endpoint;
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
