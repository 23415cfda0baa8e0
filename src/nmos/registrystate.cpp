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
    QHash<QString, QJsonObject> &resources = list(listing.type);
    for (int i = listing.alreadyRead; i < listing.resources.size(); ++i)
        put(listing.type, text(listing.resources.at(i), "id"), &listing.resources.at(i), &touched);
    // Every listed resource is now known: when the list holds no more, nothing left it, and a
    // plant's lists need no pass over each of their resources once more.
    if (listing.complete && resources.size() != listing.resources.size()) {
        QSet<QString> listed;
        for (const QJsonObject &resource : listing.resources)
            listed.insert(text(resource, "id"));
        const QStringList known = resources.keys();
        for (const QString &id : known) {
            if (!listed.contains(id))
                put(listing.type, id, nullptr, &touched);
        }
        // What the earlier pages brought may have been taken out meanwhile.
        for (int i = 0; i < listing.alreadyRead; ++i)
            put(listing.type, text(listing.resources.at(i), "id"), &listing.resources.at(i),
                &touched);
    }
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
    // Through const sets: a loop over a returned copy would detach it, copying the set.
    QStringList senders;
    QStringList receivers;
    const QSet<QString> devices = devicesByNode.value(nodeId);
    for (const QString &device : devices) {
        const QSet<QString> deviceSenders = sendersByDevice.value(device);
        for (const QString &id : deviceSenders)
            senders.append(id);
        const QSet<QString> deviceReceivers = receiversByDevice.value(device);
        for (const QString &id : deviceReceivers)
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
    case QueryResourceType::Devices: {
        const QString node = text(resource, "node_id");
        touched->insert(node);
        unlink(devicesByNode, node, id);
        break;
    }
    case QueryResourceType::Senders: {
        const QString device = text(resource, "device_id");
        touched->insert(nodeOfDevice(device));
        unlink(sendersByDevice, device, id);
        unlink(sendersByFlow, text(resource, "flow_id"), id);
        break;
    }
    case QueryResourceType::Receivers: {
        const QString device = text(resource, "device_id");
        touched->insert(nodeOfDevice(device));
        unlink(receiversByDevice, device, id);
        break;
    }
    case QueryResourceType::Flows: {
        // Not through a copy of the set, which the loop would copy once more.
        const auto senders = sendersByFlow.constFind(id);
        if (senders == sendersByFlow.constEnd())
            break;
        for (const QString &sender : *senders)
            touched->insert(nodeOfDevice(text(current.senders.value(sender), "device_id")));
        break;
    }
    }
}

void RegistryState::index(QueryResourceType type, const QString &id, const QJsonObject &resource,
                          QSet<QString> *touched)
{
    switch (type) {
    case QueryResourceType::Nodes:
        touched->insert(id);
        break;
    case QueryResourceType::Devices: {
        const QString node = text(resource, "node_id");
        touched->insert(node);
        devicesByNode[node].insert(id);
        break;
    }
    case QueryResourceType::Senders: {
        const QString device = text(resource, "device_id");
        touched->insert(nodeOfDevice(device));
        sendersByDevice[device].insert(id);
        sendersByFlow[text(resource, "flow_id")].insert(id);
        break;
    }
    case QueryResourceType::Receivers: {
        const QString device = text(resource, "device_id");
        touched->insert(nodeOfDevice(device));
        receiversByDevice[device].insert(id);
        break;
    }
    case QueryResourceType::Flows:
        unindex(type, id, resource, touched);
        break;
    }
}
