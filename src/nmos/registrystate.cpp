#include "nmos/registrystate.h"

#include "nmos/nmosfields.h"
#include "nmos/nodeentries.h"

#include <QJsonArray>

#include <algorithm>

namespace {

using NmosField::text;

} // namespace

QStringList RegistryState::ids(QueryResourceType type) const
{
    switch (type) {
    case QueryResourceType::Nodes:
        return nodes.keys();
    case QueryResourceType::Devices:
        return devices.keys();
    case QueryResourceType::Senders:
        return senders.keys();
    case QueryResourceType::Receivers:
        return receivers.keys();
    case QueryResourceType::Flows:
        break;
    }
    return flows.keys();
}

int RegistryState::count(QueryResourceType type) const
{
    switch (type) {
    case QueryResourceType::Nodes:
        return nodes.size();
    case QueryResourceType::Devices:
        return devices.size();
    case QueryResourceType::Senders:
        return senders.size();
    case QueryResourceType::Receivers:
        return receivers.size();
    case QueryResourceType::Flows:
        break;
    }
    return flows.size();
}

namespace {

template <typename Record> QVector<QJsonObject> byId(const QHash<QString, Record> &records)
{
    QVector<QJsonObject> resources;
    resources.reserve(records.size());
    for (auto record = records.cbegin(); record != records.cend(); ++record)
        resources.append(RegistryRecords::json(record.key(), *record));
    return resources;
}

template <typename Record> QVector<QJsonObject> whole(const QHash<QString, Record> &records)
{
    QVector<QJsonObject> resources;
    resources.reserve(records.size());
    for (const Record &record : records)
        resources.append(RegistryRecords::json(record));
    return resources;
}

} // namespace

QVector<QJsonObject> RegistryState::allOf(QueryResourceType type) const
{
    const QReadLocker reading(&lock);
    switch (type) {
    case QueryResourceType::Nodes:
        return byId(nodes);
    case QueryResourceType::Devices:
        return byId(devices);
    case QueryResourceType::Senders:
        return whole(senders);
    case QueryResourceType::Receivers:
        return whole(receivers);
    case QueryResourceType::Flows:
        break;
    }
    return byId(flows);
}

QSet<QString> RegistryState::apply(const QueryListing &listing)
{
    const QWriteLocker writing(&lock);
    QSet<QString> touched;
    QSet<QString> given;
    for (const QJsonObject &resource : listing.resources) {
        const QString id = text(resource, NmosField::id);
        given.insert(id);
        put(listing.type, id, &resource, &touched);
    }
    // The earlier pages were applied as they came: what the list no longer holds goes.
    if (listing.complete) {
        const QStringList known = ids(listing.type);
        for (const QString &id : known) {
            if (!listing.ids.contains(id) && !given.contains(id))
                put(listing.type, id, nullptr, &touched);
        }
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
    const auto node = nodes.constFind(nodeId);
    if (node == nodes.constEnd() || node->endpoint.address.isEmpty())
        return entries;
    const RegistryNodeEndpoint &endpoint = node->endpoint;
    NodeEntries::DeviceControls controls;
    // The entries are the video endpoints alone: the others are not built.
    const NodeResources resources = nodeResources(nodeId, &controls, true);
    const NodeEntries::Listed listed
        = NodeEntries::entries(resources, endpoint.address, node->name, endpoint.shown, controls);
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
    const auto node = nodes.constFind(nodeId);
    return node == nodes.constEnd() ? nodeId : node->name;
}

RegistryNodeEndpoint RegistryState::nodeEndpoint(const QString &nodeId) const
{
    const QReadLocker reading(&lock);
    return nodes.value(nodeId).endpoint;
}

QString RegistryState::nodeAt(const QString &address) const
{
    const QReadLocker reading(&lock);
    const auto found = nodesByAddress.equal_range(address);
    if (found.first == found.second)
        return {};
    return *std::min_element(found.first, found.second);
}

QString RegistryState::nodeOfSender(const QString &senderId) const
{
    const QReadLocker reading(&lock);
    const auto found = senders.constFind(senderId);
    return found == senders.constEnd() ? QString() : nodeOfDevice(found->endpoint.deviceId);
}

std::optional<EndpointResource> RegistryState::sender(const QString &senderId) const
{
    const QReadLocker reading(&lock);
    const auto found = senders.constFind(senderId);
    if (found == senders.constEnd())
        return std::nullopt;
    return senderResource(*found);
}

EndpointResource RegistryState::senderResource(const RegistrySenderRecord &sender) const
{
    EndpointResource endpoint = sender.endpoint;
    endpoint.essence = flows.value(sender.flowId).essence;
    return endpoint;
}

NodeResources RegistryState::nodeResources(const QString &nodeId,
                                           QHash<QString, ConnectionControl> *controls,
                                           bool videoOnly) const
{
    const auto wanted = [videoOnly](NmosFormat::Essence essence) {
        return !videoOnly || essence == NmosFormat::Essence::Video;
    };
    NodeResources resources;
    const auto nodeDevices = devicesByNode.equal_range(nodeId);
    for (auto device = nodeDevices.first; device != nodeDevices.second; ++device) {
        const auto deviceSenders = sendersByDevice.equal_range(*device);
        for (auto id = deviceSenders.first; id != deviceSenders.second; ++id) {
            EndpointResource sender = senderResource(senders.value(*id));
            if (wanted(sender.essence))
                resources.senders.append(std::move(sender));
        }
        const auto deviceReceivers = receiversByDevice.equal_range(*device);
        for (auto id = deviceReceivers.first; id != deviceReceivers.second; ++id) {
            const EndpointResource &receiver = receivers.value(*id).endpoint;
            if (wanted(receiver.essence))
                resources.receivers.append(receiver);
        }
        if (controls)
            controls->insert(*device, devices.value(*device).control);
    }
    EndpointResources::sortById(resources.senders);
    EndpointResources::sortById(resources.receivers);
    return resources;
}

void RegistryState::put(QueryResourceType type, const QString &id, const QJsonObject *resource,
                        QSet<QString> *touched)
{
    switch (type) {
    case QueryResourceType::Nodes: {
        const RegistryNodeRecord record
            = resource ? RegistryRecords::node(*resource, id) : RegistryNodeRecord();
        put(nodes, id, resource ? &record : nullptr, touched);
        break;
    }
    case QueryResourceType::Devices: {
        const RegistryDeviceRecord record
            = resource ? RegistryRecords::device(*resource) : RegistryDeviceRecord();
        put(devices, id, resource ? &record : nullptr, touched);
        break;
    }
    case QueryResourceType::Senders: {
        const RegistrySenderRecord record
            = resource ? RegistryRecords::sender(*resource) : RegistrySenderRecord();
        put(senders, id, resource ? &record : nullptr, touched);
        break;
    }
    case QueryResourceType::Receivers: {
        const RegistryReceiverRecord record
            = resource ? RegistryRecords::receiver(*resource) : RegistryReceiverRecord();
        put(receivers, id, resource ? &record : nullptr, touched);
        break;
    }
    case QueryResourceType::Flows: {
        const RegistryFlowRecord record
            = resource ? RegistryRecords::flow(*resource) : RegistryFlowRecord();
        put(flows, id, resource ? &record : nullptr, touched);
        break;
    }
    }
}

template <typename Record>
void RegistryState::put(QHash<QString, Record> &records, const QString &id, const Record *record,
                        QSet<QString> *touched)
{
    const auto known = records.find(id);
    if (known != records.end()) {
        // Sync grains and relisted pages repeat what is known; rebuilding a node for them is waste.
        if (record && RegistryRecords::same(*known, *record))
            return;
        const QString key = known.key();
        index(key, *known, false, touched);
        pool(*known, false);
        records.erase(known);
        idPool.drop(key);
    }
    if (!record)
        return;
    const QString key = idPool.take(id);
    Record kept = *record;
    pool(kept, true);
    index(key, kept, true, touched);
    records.insert(key, std::move(kept));
}

QString RegistryState::nodeOfDevice(const QString &deviceId) const
{
    return devices.value(deviceId).nodeId;
}

void RegistryState::pool(RegistryDeviceRecord &device, bool in)
{
    if (in) {
        device.nodeId = idPool.take(device.nodeId);
        device.controls = jsonPool.take(device.controls);
        // A node's devices name one Connection API: its control, read once, is shared too.
        const auto read = controlOf.constFind(device.controls);
        if (read != controlOf.constEnd())
            device.control = *read;
        else
            controlOf.insert(device.controls, device.control);
    } else {
        idPool.drop(device.nodeId);
        if (jsonPool.drop(device.controls))
            controlOf.remove(device.controls);
    }
}

void RegistryState::pool(RegistryFlowRecord &flow, bool in)
{
    if (in)
        flow.flow = jsonPool.take(flow.flow);
    else
        jsonPool.drop(flow.flow);
}

void RegistryState::pool(RegistrySenderRecord &sender, bool in)
{
    pool(sender.endpoint, in);
    if (in)
        sender.flowId = idPool.take(sender.flowId);
    else
        idPool.drop(sender.flowId);
}

void RegistryState::pool(RegistryReceiverRecord &receiver, bool in)
{
    pool(receiver.endpoint, in);
    // A few format URNs name every receiver.
    if (in) {
        receiver.format = idPool.take(receiver.format);
        receiver.caps = jsonPool.take(receiver.caps);
    } else {
        idPool.drop(receiver.format);
        jsonPool.drop(receiver.caps);
    }
}

void RegistryState::pool(EndpointResource &endpoint, bool in)
{
    // A plant's group hints are a few names and roles, each held by many endpoints.
    for (QString *id : {&endpoint.id, &endpoint.deviceId, &endpoint.subscribedId,
                        &endpoint.groupName, &endpoint.groupRole}) {
        if (in)
            *id = idPool.take(*id);
        else
            idPool.drop(*id);
    }
}

void RegistryState::index(const QString &id, const RegistryNodeRecord &node, bool in,
                          QSet<QString> *touched)
{
    touched->insert(id);
    const QString &address = node.endpoint.address;
    if (!in)
        nodesByAddress.remove(address, id);
    else if (!address.isEmpty())
        nodesByAddress.insert(address, id);
}

void RegistryState::index(const QString &id, const RegistryDeviceRecord &device, bool in,
                          QSet<QString> *touched)
{
    touched->insert(device.nodeId);
    if (in)
        devicesByNode.insert(device.nodeId, id);
    else
        devicesByNode.remove(device.nodeId, id);
}

void RegistryState::index(const QString &id, const RegistryFlowRecord &, bool,
                          QSet<QString> *touched)
{
    // A flow is indexed by its senders; its change touches their nodes.
    const auto flowSenders = sendersByFlow.equal_range(id);
    for (auto sender = flowSenders.first; sender != flowSenders.second; ++sender)
        touched->insert(nodeOfDevice(senders.value(*sender).endpoint.deviceId));
}

void RegistryState::index(const QString &id, const RegistrySenderRecord &sender, bool in,
                          QSet<QString> *touched)
{
    const QString &device = sender.endpoint.deviceId;
    touched->insert(nodeOfDevice(device));
    if (in) {
        sendersByDevice.insert(device, id);
        sendersByFlow.insert(sender.flowId, id);
    } else {
        sendersByDevice.remove(device, id);
        sendersByFlow.remove(sender.flowId, id);
    }
}

void RegistryState::index(const QString &id, const RegistryReceiverRecord &receiver, bool in,
                          QSet<QString> *touched)
{
    const QString &device = receiver.endpoint.deviceId;
    touched->insert(nodeOfDevice(device));
    if (in)
        receiversByDevice.insert(device, id);
    else
        receiversByDevice.remove(device, id);
}
