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

// A resource's "version" ("<seconds>:<nanoseconds>") as its nanoseconds, a text of another
// shape as its length and hash with the top bit set: it is only compared, and a text of it
// took some 80 bytes a resource.
using RegistryVersion = quint64;

struct RegistryNodeRecord
{
    RegistryVersion version = 0;
    QString name; // registryNodeName
    RegistryNodeEndpoint endpoint;
};

struct RegistryDeviceRecord
{
    RegistryVersion version = 0;
    QString label;
    QString nodeId;
    ConnectionControl control;
    // As read, for the plant view, which reads them itself.
    QJsonArray controls;
};

// The plant view holds receivers' caps against a flow's attributes: the flow is kept as read
// but for its "id", "version" and "label", so that flows alike share one object.
struct RegistryFlowRecord
{
    RegistryVersion version = 0;
    NmosFormat::Essence essence = NmosFormat::Essence::Other;
    QJsonObject flow;
};

// A sender's essence is its flow's, read when the sender is asked for.
struct RegistrySenderRecord
{
    RegistryVersion version = 0;
    QString flowId;
    EndpointResource endpoint;
};

struct RegistryReceiverRecord
{
    RegistryVersion version = 0;
    QString format;
    EndpointResource endpoint;
    QJsonObject caps; // for the plant view
};

namespace RegistryRecords {

RegistryVersion version(const QString &text);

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
