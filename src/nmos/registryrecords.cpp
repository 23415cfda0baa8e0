#include "nmos/registryrecords.h"

#include "nmos/nmosfields.h"

#include <tuple>

namespace {

using NmosField::text;

const QLatin1String capsField("caps");

auto fields(const EndpointResource &e)
{
    return std::tie(e.id, e.label, e.deviceId, e.essence, e.groupName, e.groupRole, e.groupOfNode,
                    e.manifestHref, e.active, e.subscribedId);
}

} // namespace

namespace RegistryRecords {

RegistryNodeRecord node(const QJsonObject &node, const QString &id)
{
    return {text(node, NmosField::version), registryNodeName(node, id), registryNodeEndpoint(node)};
}

RegistryDeviceRecord device(const QJsonObject &device)
{
    const QJsonArray controls = device.value(NmosField::controls).toArray();
    return {text(device, NmosField::version), text(device, NmosField::label),
            text(device, NmosField::nodeId), connectionControlOf(controls), controls};
}

RegistryFlowRecord flow(const QJsonObject &flow)
{
    return {text(flow, NmosField::version), NmosFormat::essenceOf(flow.value(NmosField::format)),
            flow};
}

RegistrySenderRecord sender(const QJsonObject &sender)
{
    return {text(sender, NmosField::version), text(sender, NmosField::flowId),
            EndpointResources::sender(sender, QJsonValue())};
}

RegistryReceiverRecord receiver(const QJsonObject &receiver)
{
    return {text(receiver, NmosField::version), text(receiver, NmosField::format),
            EndpointResources::receiver(receiver), receiver.value(capsField).toObject()};
}

bool same(const RegistryNodeRecord &a, const RegistryNodeRecord &b)
{
    return a.version == b.version && a.name == b.name && a.endpoint.address == b.endpoint.address
        && a.endpoint.shown == b.endpoint.shown;
}

bool same(const RegistryDeviceRecord &a, const RegistryDeviceRecord &b)
{
    return a.version == b.version && a.label == b.label && a.nodeId == b.nodeId
        && a.controls == b.controls;
}

bool same(const RegistryFlowRecord &a, const RegistryFlowRecord &b)
{
    return a.flow == b.flow;
}

bool same(const RegistrySenderRecord &a, const RegistrySenderRecord &b)
{
    return a.version == b.version && a.flowId == b.flowId
        && fields(a.endpoint) == fields(b.endpoint);
}

bool same(const RegistryReceiverRecord &a, const RegistryReceiverRecord &b)
{
    return a.version == b.version && a.format == b.format
        && fields(a.endpoint) == fields(b.endpoint) && a.caps == b.caps;
}

} // namespace RegistryRecords
