/*
 * Holds a plant's nodes, devices, flows, senders and receivers in memory by id, and keeps lookup
 * indexes in step with them. The conversion functions turn JSON resources into records, a
 * PlantDelta carries these into apply(), and the PlantChange it returns names the ids touched. A
 * record leaves the indexes with its old values before it is replaced or erased, and enters them
 * with its new ones. Endpoints of one device that share a label are marked at the end of apply(),
 * and listedLabel() relies on those marks.
 */
#include "nmos/plantsnapshot.h"

#include "nmos/endpointrules.h"
#include "nmos/idindex.h"
#include "nmos/nmosfields.h"
#include "nmos/registryentries.h"

#include <QJsonArray>

namespace {

using NmosField::text;

// Compares listed labels, not raw ones, and leaves out the record itself and ids with no record.
// An empty result means no other endpoint given has the label.
template <typename Record>
QSet<QString> sameLabelledIn(const Record &record, const QSet<QString> &ofDevice,
                             const QHash<QString, Record> &records)
{
    QSet<QString> same;
    const QString label = EndpointRules::listedLabel(record.id, record.label);
    for (const QString &id : ofDevice) {
        const auto other = records.constFind(id);
        if (id != record.id && other != records.constEnd()
            && EndpointRules::listedLabel(other->id, other->label) == label)
            same.insert(id);
    }
    return same;
}

// The rules run over the same-labelled ones only: the others' brackets cannot change this
// one's label.
template <typename Record>
QString listedAmong(const Record &record, const QSet<QString> &same,
                    const QHash<QString, Record> &records)
{
    if (same.isEmpty())
        return EndpointRules::listedLabel(record.id, record.label);
    QStringList ids(same.cbegin(), same.cend());
    ids.append(record.id);
    // The set's order is arbitrary; sorting gives listedLabels() the same input whichever of these
    // endpoints is asked for. ids and labels run in parallel, so the record's place in ids picks
    // its result.
    ids.sort();
    QStringList labels;
    for (const QString &id : qAsConst(ids))
        labels.append(id == record.id ? record.label : records.value(id).label);
    return EndpointRules::listedLabels(ids, labels).at(ids.indexOf(record.id));
}

// Which of the device's endpoints share their listed label with another.
template <typename Record>
void markSharedLabels(const QSet<QString> &ofDevice, const QHash<QString, Record> &records,
                      QSet<QString> *sharing)
{
    // Two passes, since a label is known to be shared only after the whole device is counted. With
    // listed labels A, A and B the counts are 2 and 1: the first two ids are marked, and the third
    // loses a mark it may have had.
    QHash<QString, int> uses;
    for (const QString &id : ofDevice) {
        const auto record = records.constFind(id);
        if (record != records.constEnd())
            ++uses[EndpointRules::listedLabel(record->id, record->label)];
    }
    for (const QString &id : ofDevice) {
        const auto record = records.constFind(id);
        if (record != records.constEnd()
            && uses.value(EndpointRules::listedLabel(record->id, record->label)) > 1)
            sharing->insert(id);
        else
            sharing->remove(id);
    }
}

// An empty key means no reference and is not indexed. To take an id out, the caller must pass the
// key it was put in under.
void link(QHash<QString, QSet<QString>> &index, const QString &key, const QString &id, bool in)
{
    if (key.isEmpty())
        return;
    if (in)
        index[key].insert(id);
    else
        IdIndex::unlink(index, key, id);
}

void link(QMultiHash<QString, QString> &index, const QString &key, const QString &id, bool in)
{
    if (key.isEmpty())
        return;
    // QMultiHash would store a pair inserted twice as two entries, so a known record has to be
    // unlinked before it is linked again.
    if (in)
        index.insert(key, id);
    else
        index.remove(key, id);
}

} // namespace

PlantNode plantNodeOf(const QJsonObject &node, const QString &address)
{
    const QString id = text(node, NmosField::id);
    return {id, registryNodeName(node, id), address};
}

// The label is stored as listed, while senders and receivers keep the raw one, which is still to
// be compared with their siblings' labels.
PlantDevice plantDeviceOf(const QJsonObject &device)
{
    const QString id = text(device, NmosField::id);
    return {id, EndpointRules::listedLabel(id, text(device, NmosField::label)),
            text(device, NmosField::nodeId),
            connectionControlOf(device.value(NmosField::controls).toArray())};
}

PlantFlow plantFlowOf(const QJsonObject &flow)
{
    // The flow as read, shared rather than copied attribute by attribute: a plant has as many
    // flows as senders.
    return {text(flow, NmosField::id), text(flow, NmosField::format), flow};
}

PlantSender plantSenderOf(const QJsonObject &sender)
{
    // A missing subscription reads as an empty object, which makes the sender inactive.
    const QJsonObject subscription = sender.value(NmosField::subscription).toObject();
    return {text(sender, NmosField::id),           text(sender, NmosField::label),
            text(sender, NmosField::deviceId),     text(sender, NmosField::flowId),
            text(sender, NmosField::manifestHref), subscription.value(NmosField::active).toBool()};
}

PlantReceiver plantReceiverOf(const QJsonObject &receiver)
{
    const QJsonObject subscription = receiver.value(NmosField::subscription).toObject();
    return {text(receiver, NmosField::id),
            text(receiver, NmosField::label),
            text(receiver, NmosField::deviceId),
            text(receiver, NmosField::format),
            text(subscription, NmosField::senderId),
            subscription.value(NmosField::active).toBool(),
            receiver.value(QLatin1String("caps")).toObject()};
}

void PlantChange::unite(const PlantChange &other)
{
    nodes.unite(other.nodes);
    devices.unite(other.devices);
    flows.unite(other.flows);
    senders.unite(other.senders);
    receivers.unite(other.receivers);
    whole = whole || other.whole;
}

// Removals run before puts, so an id in both ends up present. The change holds ids put or dropped;
// a sibling whose listed label shifts because of them is not added.
PlantChange PlantSnapshot::apply(const PlantDelta &delta)
{
    PlantChange change;
    for (const auto &[type, id] : delta.removed) {
        QSet<QString> *changed = nullptr;
        switch (type) {
        case QueryResourceType::Nodes:
            changed = &change.nodes;
            break;
        case QueryResourceType::Devices:
            changed = &change.devices;
            break;
        case QueryResourceType::Flows:
            changed = &change.flows;
            break;
        case QueryResourceType::Senders:
            changed = &change.senders;
            break;
        case QueryResourceType::Receivers:
            changed = &change.receivers;
            break;
        }
        remove(type, id, changed);
    }
    putAll(nodeRecords, delta.nodes, QueryResourceType::Nodes, delta.replaced, &change.nodes);
    putAll(deviceRecords, delta.devices, QueryResourceType::Devices, delta.replaced,
           &change.devices);
    putAll(flowRecords, delta.flows, QueryResourceType::Flows, delta.replaced, &change.flows);
    putAll(senderRecords, delta.senders, QueryResourceType::Senders, delta.replaced,
           &change.senders);
    putAll(receiverRecords, delta.receivers, QueryResourceType::Receivers, delta.replaced,
           &change.receivers);
    // Counted only now that all records of the delta are in place, as earlier counts could miss
    // endpoints still to come. Only the devices noted by index() need it.
    for (const QString &device : qAsConst(sendersRelabelled))
        markSharedLabels(idsIn(sendersByDevice, device), senderRecords, &sendersSharingLabels);
    for (const QString &device : qAsConst(receiversRelabelled))
        markSharedLabels(idsIn(receiversByDevice, device), receiverRecords,
                         &receiversSharingLabels);
    sendersRelabelled.clear();
    receiversRelabelled.clear();
    return change;
}

template <typename Record>
void PlantSnapshot::putAll(QHash<QString, Record> &records, const QVector<Record> &put,
                           QueryResourceType type, const QSet<QueryResourceType> &replaced,
                           QSet<QString> *changed)
{
    // For a replaced type the put list counts as complete. With a, b and c known and b and d put,
    // a and c are removed, b is updated and d is added; an empty list drops them all.
    if (replaced.contains(type) && !records.isEmpty()) {
        QSet<QString> kept;
        for (const Record &record : put)
            kept.insert(record.id);
        // A copy of the keys, because remove() erases from records during the loop.
        const QStringList known = records.keys();
        for (const QString &id : known) {
            if (!kept.contains(id))
                remove(type, id, changed);
        }
    }
    for (const Record &record : put) {
        if (record.id.isEmpty())
            continue;
        const auto known = records.find(record.id);
        if (known != records.end()) {
            // Must come before the overwrite, as only the old values lead to the old index
            // entries. A sender moving from device X to Y is unlinked from X here and linked to Y
            // below, and both devices are recounted.
            index(*known, false);
            *known = record;
        } else {
            records.insert(record.id, record);
        }
        index(record, true);
        changed->insert(record.id);
    }
}

void PlantSnapshot::remove(QueryResourceType type, const QString &id, QSet<QString> *changed)
{
    // An id with no record is ignored and not reported. index() needs the record, so it runs
    // before the erase; id is read afterwards and must not refer into the erased record.
    const auto drop = [&](auto &records) {
        const auto known = records.find(id);
        if (known == records.end())
            return;
        index(*known, false);
        records.erase(known);
        changed->insert(id);
    };
    switch (type) {
    case QueryResourceType::Nodes:
        drop(nodeRecords);
        break;
    case QueryResourceType::Devices:
        drop(deviceRecords);
        break;
    case QueryResourceType::Flows:
        drop(flowRecords);
        break;
    case QueryResourceType::Senders:
        drop(senderRecords);
        break;
    case QueryResourceType::Receivers:
        drop(receiverRecords);
        break;
    }
}

// Only builds the delta; nothing changes until it is applied. Flows are reached through the
// senders that name them. One device with one sender, its flow and one receiver gives five
// entries, counting the node. A flow listed twice or an empty flow id does no harm, because
// remove() skips ids without a record.
PlantDelta PlantSnapshot::removalOfNode(const QString &nodeId) const
{
    PlantDelta delta;
    delta.removed.append({QueryResourceType::Nodes, nodeId});
    const QSet<QString> devices = idsIn(byNode, nodeId);
    for (const QString &device : devices) {
        delta.removed.append({QueryResourceType::Devices, device});
        const QSet<QString> senders = idsIn(sendersByDevice, device);
        for (const QString &sender : senders) {
            delta.removed.append({QueryResourceType::Senders, sender});
            delta.removed.append({QueryResourceType::Flows, senderRecords.value(sender).flowId});
        }
        const QSet<QString> receivers = idsIn(receiversByDevice, device);
        for (const QString &receiver : receivers)
            delta.removed.append({QueryResourceType::Receivers, receiver});
    }
    return delta;
}

QSet<QString> PlantSnapshot::idsIn(const Members &index, const QString &key)
{
    QSet<QString> ids;
    // QMultiHash keeps the values of one key together, so the walk can stop at the first other
    // key.
    for (auto member = index.constFind(key); member != index.cend() && member.key() == key;
         ++member)
        ids.insert(*member);
    return ids;
}

PlantChange PlantSnapshot::everything() const
{
    const auto idsOf
        = [](const auto &records) { return QSet<QString>(records.keyBegin(), records.keyEnd()); };
    return {idsOf(nodeRecords),   idsOf(deviceRecords),   idsOf(flowRecords),
            idsOf(senderRecords), idsOf(receiverRecords), false};
}

bool PlantSnapshot::isEmpty() const
{
    return nodeRecords.isEmpty() && deviceRecords.isEmpty() && flowRecords.isEmpty()
        && senderRecords.isEmpty() && receiverRecords.isEmpty();
}

// Null when the device is unknown or its node is not held. The pointer leads into nodeRecords, so
// it must not be kept across apply().
const PlantNode *PlantSnapshot::nodeOfDevice(const QString &deviceId) const
{
    const auto device = deviceRecords.constFind(deviceId);
    if (device == deviceRecords.constEnd())
        return nullptr;
    const auto node = nodeRecords.constFind(device->nodeId);
    return node == nodeRecords.constEnd() ? nullptr : &*node;
}

QString PlantSnapshot::listedLabel(const PlantSender &sender) const
{
    // Without a mark no sibling shares the label, which saves walking the device's senders.
    if (!sendersSharingLabels.contains(sender.id))
        return EndpointRules::listedLabel(sender.id, sender.label);
    return listedAmong(sender, sameLabelled(sender), senderRecords);
}

QString PlantSnapshot::listedLabel(const PlantReceiver &receiver) const
{
    if (!receiversSharingLabels.contains(receiver.id))
        return EndpointRules::listedLabel(receiver.id, receiver.label);
    return listedAmong(receiver, sameLabelled(receiver), receiverRecords);
}

QSet<QString> PlantSnapshot::sameLabelled(const PlantSender &sender) const
{
    if (!sendersSharingLabels.contains(sender.id))
        return {};
    return sameLabelledIn(sender, idsIn(sendersByDevice, sender.deviceId), senderRecords);
}

QSet<QString> PlantSnapshot::sameLabelled(const PlantReceiver &receiver) const
{
    if (!receiversSharingLabels.contains(receiver.id))
        return {};
    return sameLabelledIn(receiver, idsIn(receiversByDevice, receiver.deviceId), receiverRecords);
}

void PlantSnapshot::index(const PlantDevice &device, bool in)
{
    link(byNode, device.nodeId, device.id, in);
}

void PlantSnapshot::index(const PlantSender &sender, bool in)
{
    link(sendersByDevice, sender.deviceId, sender.id, in);
    link(sendersByFlow, sender.flowId, sender.id, in);
    // A removed sender is no longer among its device's ids, so the recount would not reach it and
    // its mark would stay. One that remains is marked again if its label is still shared.
    sendersSharingLabels.remove(sender.id);
    sendersRelabelled.insert(sender.deviceId);
}

void PlantSnapshot::index(const PlantReceiver &receiver, bool in)
{
    link(receiversByDevice, receiver.deviceId, receiver.id, in);
    receiversSharingLabels.remove(receiver.id);
    receiversRelabelled.insert(receiver.deviceId);
    // Only active receivers are listed under their sender. When one turns inactive, its old
    // record, still active, takes it out and the new one does not put it back.
    if (receiver.active)
        link(takers, receiver.senderId, receiver.id, in);
}
