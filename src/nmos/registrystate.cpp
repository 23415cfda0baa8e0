#include "nmos/registrystate.h"

namespace {

QString text(const QJsonObject &resource, const char *key)
{
    return resource.value(QLatin1String(key)).toString();
}

void unlink(QHash<QString, QSet<QString>> &index, const QString &key, const QString &id)
{
    auto members = index.find(key);
    if (members == index.end())
        return;
    members->remove(id);
    if (members->isEmpty())
        index.erase(members);
}

} // namespace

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

QSet<QString> RegistryState::apply(const QueryListing &listing)
{
    QSet<QString> touched;
    // A first listing has nothing to take out.
    if (listing.complete && !list(listing.type).isEmpty()) {
        QSet<QString> listed;
        for (const QJsonObject &resource : listing.resources)
            listed.insert(text(resource, "id"));
        const QStringList known = list(listing.type).keys();
        for (const QString &id : known) {
            if (!listed.contains(id))
                put(listing.type, id, nullptr, &touched);
        }
    }
    for (const QJsonObject &resource : listing.resources)
        put(listing.type, text(resource, "id"), &resource, &touched);
    touched.remove(QString());
    return touched;
}

QSet<QString> RegistryState::apply(QueryResourceType type, const QVector<ResourceChange> &changes)
{
    QSet<QString> touched;
    for (const ResourceChange &change : changes)
        put(type, change.id, change.kind == ResourceChange::Removed ? nullptr : &change.resource,
            &touched);
    touched.remove(QString());
    return touched;
}

RegistryEntries RegistryState::entriesOf(const QString &nodeId) const
{
    QStringList senders;
    QStringList receivers;
    for (const QString &device : devicesByNode.value(nodeId)) {
        for (const QString &id : sendersByDevice.value(device))
            senders.append(id);
        for (const QString &id : receiversByDevice.value(device))
            receivers.append(id);
    }
    return registryNodeEntries(current, nodeId, senders, receivers);
}

void RegistryState::put(QueryResourceType type, const QString &id, const QJsonObject *resource,
                        QSet<QString> *touched)
{
    QHash<QString, QJsonObject> &resources = list(type);
    const auto known = resources.constFind(id);
    if (known != resources.constEnd()) {
        // Sync grains and relisted pages repeat what is known; rebuilding a node for them is waste.
        if (resource && *known == *resource)
            return;
        unindex(type, id, *known, touched);
    }
    if (!resource) {
        resources.remove(id);
        return;
    }
    resources.insert(id, *resource);
    index(type, id, *resource, touched);
}

QString RegistryState::nodeOfDevice(const QString &deviceId) const
{
    return text(current.devices.value(deviceId), "node_id");
}

void RegistryState::unindex(QueryResourceType type, const QString &id, const QJsonObject &resource,
                            QSet<QString> *touched)
{
    switch (type) {
    case QueryResourceType::Nodes:
        touched->insert(id);
        break;
    case QueryResourceType::Devices:
        touched->insert(text(resource, "node_id"));
        unlink(devicesByNode, text(resource, "node_id"), id);
        break;
    case QueryResourceType::Senders:
        touched->insert(nodeOfDevice(text(resource, "device_id")));
        unlink(sendersByDevice, text(resource, "device_id"), id);
        unlink(sendersByFlow, text(resource, "flow_id"), id);
        break;
    case QueryResourceType::Receivers:
        touched->insert(nodeOfDevice(text(resource, "device_id")));
        unlink(receiversByDevice, text(resource, "device_id"), id);
        break;
    case QueryResourceType::Flows:
        for (const QString &sender : sendersByFlow.value(id))
            touched->insert(nodeOfDevice(text(current.senders.value(sender), "device_id")));
        break;
    }
}

void RegistryState::index(QueryResourceType type, const QString &id, const QJsonObject &resource,
                          QSet<QString> *touched)
{
    switch (type) {
    case QueryResourceType::Nodes:
        touched->insert(id);
        break;
    case QueryResourceType::Devices:
        touched->insert(text(resource, "node_id"));
        devicesByNode[text(resource, "node_id")].insert(id);
        break;
    case QueryResourceType::Senders:
        touched->insert(nodeOfDevice(text(resource, "device_id")));
        sendersByDevice[text(resource, "device_id")].insert(id);
        sendersByFlow[text(resource, "flow_id")].insert(id);
        break;
    case QueryResourceType::Receivers:
        touched->insert(nodeOfDevice(text(resource, "device_id")));
        receiversByDevice[text(resource, "device_id")].insert(id);
        break;
    case QueryResourceType::Flows:
        unindex(type, id, resource, touched);
        break;
    }
}
