#include "nmos/registrystate.h"

QHash<QString, QJsonObject> &RegistryState::list(QueryResourceType type)
{
    switch (type) {
    case QueryResourceType::Nodes:
        return current.nodes;
    case QueryResourceType::Devices:
        return current.devices;
    case QueryResourceType::Senders:
        return current.senders;
    case QueryResourceType::Receivers:
        return current.receivers;
    case QueryResourceType::Flows:
        break;
    }
    return current.flows;
}

void RegistryState::apply(const QueryListing &listing)
{
    QHash<QString, QJsonObject> &resources = list(listing.type);
    if (listing.complete)
        resources.clear();
    for (const QJsonObject &resource : listing.resources)
        resources.insert(resource.value(QLatin1String("id")).toString(), resource);
}

void RegistryState::apply(QueryResourceType type, const QVector<ResourceChange> &changes)
{
    QHash<QString, QJsonObject> &resources = list(type);
    for (const ResourceChange &change : changes) {
        if (change.kind == ResourceChange::Removed)
            resources.remove(change.id);
        else
            resources.insert(change.id, change.resource);
    }
}

void RegistryState::clear()
{
    current = RegistryResources();
}
