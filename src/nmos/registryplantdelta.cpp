#include "nmos/registryplantdelta.h"

namespace {

void put(PlantDelta *delta, QueryResourceType type, const QJsonObject &resource)
{
    switch (type) {
    case QueryResourceType::Nodes:
        delta->nodes.append(plantNodeOf(resource, registryNodeAddress(resource)));
        break;
    case QueryResourceType::Devices:
        delta->devices.append(plantDeviceOf(resource));
        break;
    case QueryResourceType::Flows:
        delta->flows.append(plantFlowOf(resource));
        break;
    case QueryResourceType::Senders:
        delta->senders.append(plantSenderOf(resource));
        break;
    case QueryResourceType::Receivers:
        delta->receivers.append(plantReceiverOf(resource));
        break;
    }
}

const QHash<QString, QJsonObject> &listOf(const RegistryResources &resources,
                                          QueryResourceType type)
{
    switch (type) {
    case QueryResourceType::Nodes:
        return resources.nodes;
    case QueryResourceType::Devices:
        return resources.devices;
    case QueryResourceType::Senders:
        return resources.senders;
    case QueryResourceType::Receivers:
        return resources.receivers;
    case QueryResourceType::Flows:
        break;
    }
    return resources.flows;
}

} // namespace

PlantDelta registryPlantDelta(const RegistryResources &resources,
                              const QSet<QueryResourceType> &types)
{
    PlantDelta delta;
    delta.replaced = types;
    for (QueryResourceType type : types) {
        for (const QJsonObject &resource : listOf(resources, type))
            put(&delta, type, resource);
    }
    return delta;
}

PlantDelta registryPlantDelta(QueryResourceType type, const QVector<ResourceChange> &changes)
{
    PlantDelta delta;
    for (const ResourceChange &change : changes) {
        if (change.kind == ResourceChange::Removed)
            delta.removed.append({type, change.id});
        else
            put(&delta, type, change.resource);
    }
    return delta;
}
