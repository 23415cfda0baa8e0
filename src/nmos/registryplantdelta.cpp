#include "nmos/registryplantdelta.h"

#include "nmos/registryentries.h"

namespace {

void put(PlantDelta *delta, QueryResourceType type, const QJsonObject &resource)
{
    switch (type) {
    case QueryResourceType::Nodes:
        delta->nodes.append(plantNodeOf(resource, registryNodeEndpoint(resource).address));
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

} // namespace

PlantDelta registryPlantDelta(const QHash<QueryResourceType, QVector<QJsonObject>> &lists)
{
    PlantDelta delta;
    for (auto list = lists.cbegin(); list != lists.cend(); ++list) {
        delta.replaced.insert(list.key());
        for (const QJsonObject &resource : list.value())
            put(&delta, list.key(), resource);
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
