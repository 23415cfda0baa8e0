/*
 * Holds what a registry lists as compact records by id, with indexes that lead from a node to its
 * devices and on to their senders and receivers. Listings and change grains come in through apply,
 * which puts or removes one resource at a time and returns the ids of the nodes affected. The
 * look-ups join the records again when asked, and plantDelta hands them on to the plant view.
 * Repeated texts and JSON are shared through pools, so what is taken on the way in has to be
 * dropped on the way out. One read-write lock guards apply and the look-ups; the private helpers
 * rely on their caller holding it.
 */
#include "nmos/registrystate.h"

#include "nmos/nmosfields.h"
#include "nmos/nodeentries.h"
#include "nmos/registryplantdelta.h"

#include <QJsonArray>

#include <algorithm>

namespace {

using NmosField::text;

} // namespace

// Takes no lock: apply calls it while holding the write lock, and a read lock asked for by the
// same thread would never be granted. The list is a copy of the keys, so records may be removed
// while it is walked.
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

// Types in whole are given in full, the other types in ids by the named resources alone. One read
// lock spans both loops, so the delta shows a single state of the registry.
PlantDelta RegistryState::plantDelta(const QSet<QueryResourceType> &whole,
                                     const QHash<QueryResourceType, QSet<QString>> &ids) const
{
    const QReadLocker reading(&lock);
    PlantDelta delta;
    // Shared by both loops, so whole flows and single ones draw on the same format texts.
    QSet<QString> formats;
    // Set even for a type without records, so that an emptied type can be told from one the delta
    // does not speak of.
    delta.replaced = whole;
    for (QueryResourceType type : whole) {
        switch (type) {
        case QueryResourceType::Nodes:
            delta.nodes.reserve(nodes.size());
            for (auto node = nodes.cbegin(); node != nodes.cend(); ++node)
                delta.nodes.append(RegistryPlant::node(node.key(), *node));
            break;
        case QueryResourceType::Devices:
            delta.devices.reserve(devices.size());
            for (auto device = devices.cbegin(); device != devices.cend(); ++device)
                delta.devices.append(RegistryPlant::device(device.key(), *device));
            break;
        case QueryResourceType::Flows:
            delta.flows.reserve(flows.size());
            for (auto flow = flows.cbegin(); flow != flows.cend(); ++flow)
                delta.flows.append(RegistryPlant::flow(flow.key(), *flow, &formats));
            break;
        case QueryResourceType::Senders:
            delta.senders.reserve(senders.size());
            // Senders and receivers carry their id in their endpoint, so the hash key is not
            // needed here.
            for (const RegistrySenderRecord &sender : senders)
                delta.senders.append(RegistryPlant::sender(sender));
            break;
        case QueryResourceType::Receivers:
            delta.receivers.reserve(receivers.size());
            for (const RegistryReceiverRecord &receiver : receivers)
                delta.receivers.append(RegistryPlant::receiver(receiver));
            break;
        }
    }
    for (auto kind = ids.cbegin(); kind != ids.cend(); ++kind) {
        // The loop above has already listed this type in full; going on would append its records
        // twice.
        if (whole.contains(kind.key()))
            continue;
        for (const QString &id : kind.value())
            putPlant(kind.key(), id, &delta, &formats);
    }
    return delta;
}

namespace {

// The plant record of the id through make(key, record), the key being the pooled id; its
// removal when the registry holds none.
template <typename Record, typename Make>
void putPlantRecord(const QHash<QString, Record> &records, QueryResourceType type,
                    const QString &id, PlantDelta *delta, Make make)
{
    const auto found = records.constFind(id);
    // An id never known is reported as removed too, so the caller need not know whether it was
    // there.
    if (found == records.constEnd())
        delta->removed.append({type, id});
    else
        make(found.key(), *found);
}

} // namespace

// The caller holds the lock. Each type has its own case because each appends to its own list of
// the delta.
void RegistryState::putPlant(QueryResourceType type, const QString &id, PlantDelta *delta,
                             QSet<QString> *formats) const
{
    switch (type) {
    case QueryResourceType::Nodes:
        putPlantRecord(nodes, type, id, delta, [delta](const QString &key, const auto &node) {
            delta->nodes.append(RegistryPlant::node(key, node));
        });
        break;
    case QueryResourceType::Devices:
        putPlantRecord(devices, type, id, delta, [delta](const QString &key, const auto &device) {
            delta->devices.append(RegistryPlant::device(key, device));
        });
        break;
    case QueryResourceType::Flows:
        putPlantRecord(flows, type, id, delta,
                       [delta, formats](const QString &key, const auto &flow) {
                           delta->flows.append(RegistryPlant::flow(key, flow, formats));
                       });
        break;
    case QueryResourceType::Senders:
        putPlantRecord(senders, type, id, delta, [delta](const QString &, const auto &sender) {
            delta->senders.append(RegistryPlant::sender(sender));
        });
        break;
    case QueryResourceType::Receivers:
        putPlantRecord(receivers, type, id, delta, [delta](const QString &, const auto &receiver) {
            delta->receivers.append(RegistryPlant::receiver(receiver));
        });
        break;
    }
}

// Applies one page of a listing and returns the nodes it affected. With a, b and c known, a
// complete listing whose ids hold a and whose page gives c removes b.
QSet<QString> RegistryState::apply(const QueryListing &listing)
{
    const QWriteLocker writing(&lock);
    QSet<QString> touched;
    // This page's ids are collected apart, so its resources stay even when listing.ids does not
    // name them.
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
    // The empty id gets in when a sender or receiver names a device that is not known yet. Nothing
    // is lost: the device touches its node when it arrives.
    touched.remove(QString());
    return touched;
}

// Changes are applied in order, so the last one for an id decides. The result names nodes, while
// changedIds, which may be null, gathers the ids of the resources whose record did change; a
// repeated resource appears in neither.
QSet<QString> RegistryState::apply(QueryResourceType type, const QVector<ResourceChange> &changes,
                                   QSet<QString> *changedIds)
{
    const QWriteLocker writing(&lock);
    QSet<QString> touched;
    for (const ResourceChange &change : changes) {
        if (put(type, change.id,
                change.kind == ResourceChange::Removed ? nullptr : &change.resource, &touched)
            && changedIds)
            changedIds->insert(change.id);
    }
    touched.remove(QString());
    return touched;
}

// Gives nothing for an unknown node or one without a usable endpoint, even when its devices have
// senders. The lock is held to the end because node and endpoint point into the hash.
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

// controls may be null; otherwise each of the node's devices is added under its id, and what the
// map held before is not cleared.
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

// An unknown node is named by its id, as registryNodeName does for one without label and hostname.
QString RegistryState::nodeName(const QString &nodeId) const
{
    const QReadLocker reading(&lock);
    const auto node = nodes.constFind(nodeId);
    return node == nodes.constEnd() ? nodeId : node->name;
}

// An unknown id yields a default record, hence an endpoint with both texts empty.
RegistryNodeEndpoint RegistryState::nodeEndpoint(const QString &nodeId) const
{
    const QReadLocker reading(&lock);
    return nodes.value(nodeId).endpoint;
}

// Several nodes may give the same address, and the order within a multi-hash is not specified.
// Taking the smallest id makes the answer the same each time: of "b" and "a" it is "a".
QString RegistryState::nodeAt(const QString &address) const
{
    const QReadLocker reading(&lock);
    const auto found = nodesByAddress.equal_range(address);
    if (found.first == found.second)
        return {};
    return *std::min_element(found.first, found.second);
}

// Empty when the sender is unknown, and also when its device is.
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

// The essence is joined in on reading, so a flow may arrive or change after its sender without the
// sender's record being rewritten. An unknown flow gives the default record's essence, Other.
EndpointResource RegistryState::senderResource(const RegistrySenderRecord &sender) const
{
    EndpointResource endpoint = sender.endpoint;
    endpoint.essence = flows.value(sender.flowId).essence;
    return endpoint;
}

// Walks from the node to its devices and from each to its senders and receivers. It takes no lock
// itself: entriesOf and resourcesOf hold it already, and a nested read lock could block behind a
// waiting writer.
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
            // Binding to the member keeps the temporary record alive until the end of the loop
            // body.
            const EndpointResource &receiver = receivers.value(*id).endpoint;
            if (wanted(receiver.essence))
                resources.receivers.append(receiver);
        }
        if (controls)
            controls->insert(*device, devices.value(*device).control);
    }
    // The hashes give no fixed order. Sorting keeps a choice such as the first sender of an
    // essence from changing between calls.
    EndpointResources::sortById(resources.senders);
    EndpointResources::sortById(resources.receivers);
    return resources;
}

// Reads the JSON into its type's record and passes it on; a null resource means removal. The
// default record then merely fills the variable, since a null pointer is what goes on.
bool RegistryState::put(QueryResourceType type, const QString &id, const QJsonObject *resource,
                        QSet<QString> *touched)
{
    switch (type) {
    case QueryResourceType::Nodes: {
        const RegistryNodeRecord record
            = resource ? RegistryRecords::node(*resource, id) : RegistryNodeRecord();
        return put(nodes, id, resource ? &record : nullptr, touched);
    }
    case QueryResourceType::Devices: {
        const RegistryDeviceRecord record
            = resource ? RegistryRecords::device(*resource) : RegistryDeviceRecord();
        return put(devices, id, resource ? &record : nullptr, touched);
    }
    case QueryResourceType::Senders: {
        const RegistrySenderRecord record
            = resource ? RegistryRecords::sender(*resource) : RegistrySenderRecord();
        return put(senders, id, resource ? &record : nullptr, touched);
    }
    case QueryResourceType::Receivers: {
        const RegistryReceiverRecord record
            = resource ? RegistryRecords::receiver(*resource) : RegistryReceiverRecord();
        return put(receivers, id, resource ? &record : nullptr, touched);
    }
    case QueryResourceType::Flows: {
        const RegistryFlowRecord record
            = resource ? RegistryRecords::flow(*resource) : RegistryFlowRecord();
        return put(flows, id, resource ? &record : nullptr, touched);
    }
    }
    return false;
}

// Replaces, adds or, for a null record, removes, and returns whether anything changed. A
// replacement takes the old record out completely before the new one goes in. So a sender moved
// from device d1 to d2 leaves d1's index, and the nodes of both devices are touched.
template <typename Record>
bool RegistryState::put(QHash<QString, Record> &records, const QString &id, const Record *record,
                        QSet<QString> *touched)
{
    const auto known = records.find(id);
    const bool wasKnown = known != records.end();
    if (wasKnown) {
        // Sync grains and relisted pages repeat what is known; rebuilding a node for them is waste.
        if (record && RegistryRecords::same(*known, *record))
            return false;
        // Copied because erase destroys the hash's own key, which is still needed to drop the id
        // from the pool.
        const QString key = known.key();
        // Taken out by the old record's fields, since the new ones may name another device, flow
        // or address.
        index(key, *known, false, touched);
        pool(*known, false);
        records.erase(known);
        idPool.drop(key);
    }
    // Removing an unknown id ends here with false, leaving the indexes and touched as they were.
    if (!record)
        return wasKnown;
    const QString key = idPool.take(id);
    // A copy, because pooling replaces the record's texts and JSON with the pooled ones.
    Record kept = *record;
    pool(kept, true);
    // Has to come before the insert, which moves the record away.
    index(key, kept, true, touched);
    records.insert(key, std::move(kept));
    return true;
}

// Empty for an unknown device; both apply methods strip that id from their result.
QString RegistryState::nodeOfDevice(const QString &deviceId) const
{
    return devices.value(deviceId).nodeId;
}

// Each take on the way in is matched by a drop on the way out. The controls are pooled first, so
// that the pooled array is the key under which their control is kept.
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
        // The shared control goes once the pool's drop answers true; until then it stays for other
        // devices with equal controls.
        if (jsonPool.drop(device.controls))
            controlOf.remove(device.controls);
    }
}

// Flows differing just in id, version and label arrive here with equal attributes, which is what
// lets the pool share them.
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
        // One list of fields serves both directions, which keeps takes and drops in balance. The
        // endpoint's id is counted here in addition to the record's key, which put takes and drops
        // itself.
        if (in)
            *id = idPool.take(*id);
        else
            idPool.drop(*id);
    }
}

// An empty address is not indexed, so nodeAt finds no node for it. Removal names both address and
// id, which leaves other nodes at the same address in place.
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

// Called with the old record and then the new one, so a device that changes nodes touches both.
void RegistryState::index(const QString &id, const RegistryDeviceRecord &device, bool in,
                          QSet<QString> *touched)
{
    touched->insert(device.nodeId);
    if (in)
        devicesByNode.insert(device.nodeId, id);
    else
        devicesByNode.remove(device.nodeId, id);
}

// The record and the direction do not matter: the senders are found by the flow's id, and a flow
// that no sender names touches no node.
void RegistryState::index(const QString &id, const RegistryFlowRecord &, bool,
                          QSet<QString> *touched)
{
    // A flow is indexed by its senders; its change touches their nodes.
    const auto flowSenders = sendersByFlow.equal_range(id);
    for (auto sender = flowSenders.first; sender != flowSenders.second; ++sender)
        touched->insert(nodeOfDevice(senders.value(*sender).endpoint.deviceId));
}

// Indexed under its device and flow ids even while neither is known, so a device or flow arriving
// later finds the sender already there.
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

// A receiver has no flow to follow, so its device is the one index it needs.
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
