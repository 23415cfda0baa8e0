#include "nmos/registrystate.h"

#include "nmos/nmosfields.h"
#include "nmos/nodeentries.h"

#include <QJsonArray>

#include <algorithm>

namespace {

using NmosField::text;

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
        return nodes;
    case QueryResourceType::Devices:
        return devices;
    case QueryResourceType::Senders:
        return senders;
    case QueryResourceType::Receivers:
        return receivers;
    case QueryResourceType::Flows:
        break;
    }
    return flows;
}

QVector<QJsonObject> RegistryState::allOf(QueryResourceType type) const
{
    const QReadLocker reading(&lock);
    const QHash<QString, QJsonObject> *resources = &flows;
    switch (type) {
    case QueryResourceType::Nodes:
        resources = &nodes;
        break;
    case QueryResourceType::Devices:
        resources = &devices;
        break;
    case QueryResourceType::Senders:
        resources = &senders;
        break;
    case QueryResourceType::Receivers:
        resources = &receivers;
        break;
    case QueryResourceType::Flows:
        break;
    }
    return QVector<QJsonObject>(resources->cbegin(), resources->cend());
}

QSet<QString> RegistryState::apply(const QueryListing &listing)
{
    const QWriteLocker writing(&lock);
    QSet<QString> touched;
    QHash<QString, QJsonObject> &resources = list(listing.type);
    for (int i = listing.alreadyRead; i < listing.resources.size(); ++i)
        put(listing.type, text(listing.resources.at(i), NmosField::id), &listing.resources.at(i),
            &touched);
    // Every listed resource is now known: when the list holds no more, nothing left it, and a
    // plant's lists need no pass over each of their resources once more.
    if (listing.complete && resources.size() != listing.resources.size()) {
        QSet<QString> listed;
        for (const QJsonObject &resource : listing.resources)
            listed.insert(text(resource, NmosField::id));
        const QStringList known = resources.keys();
        for (const QString &id : known) {
            if (!listed.contains(id))
                put(listing.type, id, nullptr, &touched);
        }
        // What the earlier pages brought may have been taken out meanwhile.
        for (int i = 0; i < listing.alreadyRead; ++i)
            put(listing.type, text(listing.resources.at(i), NmosField::id),
                &listing.resources.at(i), &touched);
    }
    touched.remove(QString());
    return touched;
}

QSet<QString> RegistryState::apply(QueryResourceType type, const QVector<ResourceChange> &changes)
{
    const QWriteLocker writing(&lock);
    QSet<QString> touched;
    for (const ResourceChange &change : changes)
        put(type, change.id, change.kind == ResourceChange::Removed ? nullptr : &change.resource,
            &touched);
    touched.remove(QString());
    return touched;
}

RegistryEntries RegistryState::entriesOf(const QString &nodeId) const
{
    const QReadLocker reading(&lock);
    RegistryEntries entries;
    const QJsonObject node = nodes.value(nodeId);
    const RegistryNodeEndpoint endpoint = registryNodeEndpoint(node);
    if (endpoint.address.isEmpty())
        return entries;
    NodeEntries::DeviceControls controls;
    // The entries are the video endpoints alone: the others are not built.
    const NodeResources resources = nodeResources(nodeId, &controls, true);
    const NodeEntries::Listed listed = NodeEntries::entries(
        resources, endpoint.address, registryNodeName(node, nodeId), endpoint.shown, controls);
    entries.senders.reserve(listed.senders.size());
    for (const SenderConnection &sender : listed.senders)
        entries.senders.append({sender, nodeId});
    entries.receivers.reserve(listed.receivers.size());
    for (const ReceiverConnection &receiver : listed.receivers)
        entries.receivers.append({receiver, nodeId});
    return entries;
}

NodeResources RegistryState::resourcesOf(const QString &nodeId,
                                         QHash<QString, ConnectionControl> *controls) const
{
    const QReadLocker reading(&lock);
    return nodeResources(nodeId, controls, false);
}

bool RegistryState::hasNode(const QString &nodeId) const
{
    const QReadLocker reading(&lock);
    return nodes.contains(nodeId);
}

QString RegistryState::nodeName(const QString &nodeId) const
{
    const QReadLocker reading(&lock);
    return registryNodeName(nodes.value(nodeId), nodeId);
}

RegistryNodeEndpoint RegistryState::nodeEndpoint(const QString &nodeId) const
{
    const QReadLocker reading(&lock);
    return registryNodeEndpoint(nodes.value(nodeId));
}

QString RegistryState::nodeAt(const QString &address) const
{
    const QReadLocker reading(&lock);
    const auto found = nodesByAddress.constFind(address);
    if (found == nodesByAddress.constEnd())
        return {};
    return *std::min_element(found->cbegin(), found->cend());
}

QString RegistryState::nodeOfSender(const QString &senderId) const
{
    const QReadLocker reading(&lock);
    const auto found = senders.constFind(senderId);
    return found == senders.constEnd() ? QString()
                                       : nodeOfDevice(text(*found, NmosField::deviceId));
}

std::optional<EndpointResource> RegistryState::sender(const QString &senderId) const
{
    const QReadLocker reading(&lock);
    const auto found = senders.constFind(senderId);
    if (found == senders.constEnd())
        return std::nullopt;
    return senderResource(*found);
}

EndpointResource RegistryState::senderResource(const QJsonObject &sender) const
{
    return EndpointResources::sender(
        sender, flows.value(text(sender, NmosField::flowId)).value(NmosField::format));
}

NodeResources RegistryState::nodeResources(const QString &nodeId,
                                           QHash<QString, ConnectionControl> *controls,
                                           bool videoOnly) const
{
    const auto wanted = [videoOnly](const QJsonValue &format) {
        return !videoOnly || NmosFormat::essenceOf(format) == NmosFormat::Essence::Video;
    };
    // Through const sets: a loop over a returned copy would detach it, copying the set.
    NodeResources resources;
    const QSet<QString> nodeDevices = devicesByNode.value(nodeId);
    for (const QString &device : nodeDevices) {
        const QSet<QString> deviceSenders = sendersByDevice.value(device);
        for (const QString &id : deviceSenders) {
            const QJsonObject sender = senders.value(id);
            const QJsonValue format
                = flows.value(text(sender, NmosField::flowId)).value(NmosField::format);
            if (wanted(format))
                resources.senders.append(EndpointResources::sender(sender, format));
        }
        const QSet<QString> deviceReceivers = receiversByDevice.value(device);
        for (const QString &id : deviceReceivers) {
            const QJsonObject receiver = receivers.value(id);
            if (wanted(receiver.value(NmosField::format)))
                resources.receivers.append(EndpointResources::receiver(receiver));
        }
        if (controls)
            controls->insert(
                device,
                connectionControlOf(devices.value(device).value(NmosField::controls).toArray()));
    }
    EndpointResources::sortById(resources.senders);
    EndpointResources::sortById(resources.receivers);
    return resources;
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
    return text(devices.value(deviceId), NmosField::nodeId);
}

void RegistryState::unindex(QueryResourceType type, const QString &id, const QJsonObject &resource,
                            QSet<QString> *touched)
{
    switch (type) {
    case QueryResourceType::Nodes:
        touched->insert(id);
        unlink(nodesByAddress, registryNodeEndpoint(resource).address, id);
        break;
    case QueryResourceType::Devices: {
        const QString node = text(resource, NmosField::nodeId);
        touched->insert(node);
        unlink(devicesByNode, node, id);
        break;
    }
    case QueryResourceType::Senders: {
        const QString device = text(resource, NmosField::deviceId);
        touched->insert(nodeOfDevice(device));
        unlink(sendersByDevice, device, id);
        unlink(sendersByFlow, text(resource, NmosField::flowId), id);
        break;
    }
    case QueryResourceType::Receivers: {
        const QString device = text(resource, NmosField::deviceId);
        touched->insert(nodeOfDevice(device));
        unlink(receiversByDevice, device, id);
        break;
    }
    case QueryResourceType::Flows: {
        // Not through a copy of the set, which the loop would copy once more.
        const auto flowSenders = sendersByFlow.constFind(id);
        if (flowSenders == sendersByFlow.constEnd())
            break;
        for (const QString &sender : *flowSenders)
            touched->insert(nodeOfDevice(text(senders.value(sender), NmosField::deviceId)));
        break;
    }
    }
}

void RegistryState::index(QueryResourceType type, const QString &id, const QJsonObject &resource,
                          QSet<QString> *touched)
{
    switch (type) {
    case QueryResourceType::Nodes: {
        touched->insert(id);
        const QString address = registryNodeEndpoint(resource).address;
        if (!address.isEmpty())
            nodesByAddress[address].insert(id);
        break;
    }
    case QueryResourceType::Devices: {
        const QString node = text(resource, NmosField::nodeId);
        touched->insert(node);
        devicesByNode[node].insert(id);
        break;
    }
    case QueryResourceType::Senders: {
        const QString device = text(resource, NmosField::deviceId);
        touched->insert(nodeOfDevice(device));
        sendersByDevice[device].insert(id);
        sendersByFlow[text(resource, NmosField::flowId)].insert(id);
        break;
    }
    case QueryResourceType::Receivers: {
        const QString device = text(resource, NmosField::deviceId);
        touched->insert(nodeOfDevice(device));
        receiversByDevice[device].insert(id);
        break;
    }
    case QueryResourceType::Flows:
        unindex(type, id, resource, touched);
        break;
    }
}
