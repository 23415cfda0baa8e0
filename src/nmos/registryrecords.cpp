#include "nmos/registryrecords.h"

#include "nmos/nmosfields.h"

#include <tuple>

namespace {

using NmosField::text;

auto fields(const EndpointResource &e)
{
    return std::tie(e.id, e.label, e.deviceId, e.essence, e.groupName, e.groupRole, e.groupOfNode,
                    e.manifestHref, e.active, e.subscribedId);
}

auto fields(const ConnectionControl &c)
{
    return std::tie(c.kind, c.href, c.version, c.problem);
}

} // namespace

namespace RegistryRecords {

RegistryNodeRecord node(const QJsonObject &node, const QString &id)
{
    return {text(node, NmosField::version), registryNodeName(node, id), registryNodeEndpoint(node)};
}

RegistryDeviceRecord device(const QJsonObject &device)
{
    return {text(device, NmosField::version), text(device, NmosField::nodeId),
            connectionControlOf(device.value(NmosField::controls).toArray())};
}

RegistryFlowRecord flow(const QJsonObject &flow)
{
    return {text(flow, NmosField::version), NmosFormat::essenceOf(flow.value(NmosField::format))};
}

RegistrySenderRecord sender(const QJsonObject &sender)
{
    return {text(sender, NmosField::version), text(sender, NmosField::flowId),
            EndpointResources::sender(sender, QJsonValue())};
}

RegistryReceiverRecord receiver(const QJsonObject &receiver)
{
    return {text(receiver, NmosField::version), EndpointResources::receiver(receiver)};
}

bool same(const RegistryNodeRecord &a, const RegistryNodeRecord &b)
{
    return a.version == b.version && a.name == b.name && a.endpoint.address == b.endpoint.address
        && a.endpoint.shown == b.endpoint.shown;
}

bool same(const RegistryDeviceRecord &a, const RegistryDeviceRecord &b)
{
    return a.version == b.version && a.nodeId == b.nodeId && fields(a.control) == fields(b.control);
}

bool same(const RegistryFlowRecord &a, const RegistryFlowRecord &b)
{
    return a.version == b.version && a.essence == b.essence;
}

bool same(const RegistrySenderRecord &a, const RegistrySenderRecord &b)
{
    return a.version == b.version && a.flowId == b.flowId
        && fields(a.endpoint) == fields(b.endpoint);
}

bool same(const RegistryReceiverRecord &a, const RegistryReceiverRecord &b)
{
    return a.version == b.version && fields(a.endpoint) == fields(b.endpoint);
}

} // namespace RegistryRecords
