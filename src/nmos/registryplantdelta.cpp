/*
 * Turns the registry's records into the plant view's, one plain function for each resource type.
 * The braces fill the records by position, so their order has to follow the field order of the
 * plant structs.
 */
#include "nmos/registryplantdelta.h"

#include "nmos/endpointrules.h"
#include "nmos/nmosfields.h"

namespace RegistryPlant {

PlantNode node(const QString &id, const RegistryNodeRecord &node)
{
    return {id, node.name, node.endpoint.address};
}

PlantDevice device(const QString &id, const RegistryDeviceRecord &device)
{
    return {id, EndpointRules::listedLabel(id, device.label), device.nodeId, device.control};
}

PlantFlow flow(const QString &id, const RegistryFlowRecord &flow, QSet<QString> *formats)
{
    const QString format = NmosField::text(flow.flow, NmosField::format);
    // Inserting a text the set already holds gives back the held one, so two flows of one format
    // share a single string.
    return {id, *formats->insert(format), flow.flow};
}

PlantSender sender(const RegistrySenderRecord &sender)
{
    const EndpointResource &endpoint = sender.endpoint;
    return {endpoint.id,   endpoint.label,        endpoint.deviceId,
            sender.flowId, endpoint.manifestHref, endpoint.active};
}

PlantReceiver receiver(const RegistryReceiverRecord &receiver)
{
    const EndpointResource &endpoint = receiver.endpoint;
    return {endpoint.id,           endpoint.label,  endpoint.deviceId, receiver.format,
            endpoint.subscribedId, endpoint.active, receiver.caps};
}

} // namespace RegistryPlant
