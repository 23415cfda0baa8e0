// The registry's part of DeviceLists: its nodes' entries and what they hold back.

#include "app/devicelists.h"

namespace {

// Brings one box's entries of a node from what was listed (texts by id) to the records:
// removals and in-place replacements at once, additions gathered for one insertion over all
// nodes. Returns the texts by id that the node now has in the box or on the way there.
template <typename Record>
QHash<QString, QString> update(EntryList<Record> &entries, const QHash<QString, QString> &listed,
                               const QList<Record> &records, QList<Record> *additions)
{
    QHash<QString, QString> now;
    QStringList gone;
    QSet<QString> kept;
    for (const Record &record : records) {
        const auto was = listed.constFind(record.id);
        if (was == listed.constEnd()) {
            additions->append(record);
            now.insert(record.id, record.displayText);
            continue;
        }
        kept.insert(record.id);
        const Record *shown = entries.find(*was);
        if (shown && *shown == record) {
            now.insert(record.id, record.displayText);
            continue;
        }
        if (!entries.replace(*was, record)) {
            // The new text is another entry's: this one goes, and the record waits its turn.
            gone.append(*was);
            additions->append(record);
        }
        now.insert(record.id, record.displayText);
    }
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        if (!kept.contains(it.key()))
            gone.append(it.value());
    }
    entries.remove(gone, DeviceLists::tr("the registry no longer lists it"));
    return now;
}

// Only the texts whose entry is this node's: an addition whose text another entry holds
// was skipped and is not this node's to remove later.
template <typename Record>
void keepOwned(const EntryList<Record> &entries, const QString &address,
               QHash<QString, QString> *texts)
{
    for (auto it = texts->begin(); it != texts->end();) {
        const Record *entry = entries.find(it.value());
        if (entry && entry->id == it.key() && entry->address == address)
            ++it;
        else
            it = texts->erase(it);
    }
}

} // namespace

void DeviceLists::setRegistryNodes(const QList<RegistryNode> &nodes)
{
    finishRemovals();
    QList<SenderConnection> newSenders;
    QList<ReceiverConnection> newReceivers;
    QList<QString> updated;
    for (const RegistryNode &node : nodes) {
        const auto known = registryNodes.constFind(node.nodeId);
        if (known != registryNodes.constEnd() && known->address != node.address)
            releaseRegistryNode(node.nodeId);
        if (node.address.isEmpty() || (node.senders.isEmpty() && node.receivers.isEmpty())) {
            releaseRegistryNode(node.nodeId);
            continue;
        }
        const bool isNew = !registryNodes.contains(node.nodeId);
        ListedRegistryNode &listed = registryNodes[node.nodeId];
        listed.address = node.address;
        if (isNew) {
            claimAddress(node.address);
            // The node as the other sources know it, at whatever address.
            listed.sameNode = sameNodeAddresses(node.nodeId, node.address);
            for (const QString &address : qAsConst(listed.sameNode))
                claimAddress(address);
        }
        listed.senderTexts
            = update(transmitterEntries, listed.senderTexts, node.senders, &newSenders);
        listed.receiverTexts
            = update(receiverEntries, listed.receiverTexts, node.receivers, &newReceivers);
        updated.append(node.nodeId);
    }
    transmitterEntries.addAtOnce(newSenders);
    receiverEntries.addAtOnce(newReceivers);
    for (const QString &nodeId : qAsConst(updated)) {
        ListedRegistryNode &listed = registryNodes[nodeId];
        keepOwned(transmitterEntries, listed.address, &listed.senderTexts);
        keepOwned(receiverEntries, listed.address, &listed.receiverTexts);
    }
    // Held-back entries that came back go in over the next turns.
    changed();
}

void DeviceLists::clearRegistry()
{
    finishRemovals();
    // One removal in turns, then what was held back: node by node, a large plant's entries
    // held the window for seconds.
    const QSet<QString> addresses(registryAddresses.keyBegin(), registryAddresses.keyEnd());
    const QString why = tr("the registry is no longer in use");
    transmitterEntries.removeAddresses(addresses, why);
    receiverEntries.removeAddresses(addresses, why);
    registryNodes.clear();
    registryAddresses.clear();
    QList<SenderConnection> senders;
    QList<ReceiverConnection> receivers;
    for (const HeldBack &held : qAsConst(heldBack)) {
        senders += held.senders.values();
        receivers += held.receivers.values();
    }
    heldBack.clear();
    queue(senders, receivers);
    changed();
}

void DeviceLists::releaseRegistryNode(const QString &nodeId)
{
    const auto found = registryNodes.find(nodeId);
    if (found == registryNodes.end())
        return;
    const ListedRegistryNode listed = *found;
    registryNodes.erase(found);
    const QString why = tr("the registry no longer lists the node");
    transmitterEntries.remove(listed.senderTexts.values(), why);
    receiverEntries.remove(listed.receiverTexts.values(), why);
    releaseAddress(listed.address);
    for (const QString &address : listed.sameNode)
        releaseAddress(address);
}

QStringList DeviceLists::sameNodeAddresses(const QString &nodeId,
                                           const QString &registryAddress) const
{
    QStringList addresses;
    for (const QString &address :
         addressesOfNode.value(nodeId) + manualAddressesOfNode.value(nodeId)) {
        if (address != registryAddress && !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}

void DeviceLists::claimAddress(const QString &address)
{
    if (registryAddresses[address]++ > 0)
        return;
    HeldBack &held = heldBack[address];
    for (const SenderConnection &record : transmitterEntries.recordsAt(address))
        held.senders.insert(record.displayText, record);
    for (const ReceiverConnection &record : receiverEntries.recordsAt(address))
        held.receivers.insert(record.displayText, record);
    // At once: the registry's entries of the node may have the same texts.
    const QString why = tr("the registry lists the node");
    transmitterEntries.removeAddress(address, why);
    receiverEntries.removeAddress(address, why);
    finishRemovals();
}

void DeviceLists::releaseAddress(const QString &address)
{
    const auto count = registryAddresses.find(address);
    if (count == registryAddresses.end() || --*count > 0)
        return;
    registryAddresses.erase(count);
    const HeldBack held = heldBack.take(address);
    queue(held.senders.values(), held.receivers.values());
}
