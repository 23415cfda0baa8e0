/*
 * Decides for incoming records whether they are listed in the two boxes, held back for a
 * registry's address, or kept as the fallback of a node with several addresses. Records pass
 * through queue(), where withoutHeldBack() sorts them and the entry lists take the rest; changed()
 * then starts carryOut(), which works within a budget and posts further turns until both lists are
 * settled. Discovery, manual devices and silent or moved nodes alter shared tables of addresses
 * and node ids. Those tables must be up to date before records are queued, because they decide
 * where a record goes.
 */
#include "app/devicelists.h"

#include "nmos/devicecontrols.h"
#include "nmos/nmosapi.h"
#include "widgets/sortedcompleter.h"

#include <QComboBox>
#include <QTimer>

namespace {

// An entry's text is "<node name> (<address as shown>-<label>)", marked at its end when its
// device is not controllable; the shown address holds no blank, while the name and the label
// may hold anything.
QString nodeName(const QString &displayText, const QString &label)
{
    // For the label "Cam 1" and the text "Studio (A) (host-Cam 1)" the tail is "-Cam 1)" and the
    // head "Studio (A) (host". The last " (" is the right place to cut, since the name may hold
    // one of its own, and leaves "Studio (A)".
    QString tail = QLatin1Char('-') + label + QLatin1Char(')');
    if (!displayText.endsWith(tail))
        tail += notControllableMark;
    if (!displayText.endsWith(tail))
        return {};
    const QString head = displayText.left(displayText.size() - tail.size());
    const int at = head.lastIndexOf(QLatin1String(" ("));
    return at < 0 ? QString() : head.left(at);
}

} // namespace

DeviceLists::DeviceLists(QComboBox *transmitters, QComboBox *receivers, QObject *parent)
    : QObject(parent), transmitterEntries(transmitters), receiverEntries(receivers)
{
    installSortedCompleter(transmitters);
    installSortedCompleter(receivers);
    transmitterEntries.onChosen(
        [this, transmitters](const QString &why) { emit chosenEntryLeft(transmitters, why); },
        [this, transmitters] { emit chosenEntryBack(transmitters); });
    receiverEntries.onChosen(
        [this, receivers](const QString &why) { emit chosenEntryLeft(receivers, why); },
        [this, receivers] { emit chosenEntryBack(receivers); });
}

// Entries at an address a registry lists wait until it no longer does.
template <typename Record>
QList<Record> DeviceLists::withoutHeldBack(const QList<Record> &records,
                                           QHash<QString, Record> HeldBack::*held)
{
    // With no registry address and no discovered node id nothing can be held, so the records go
    // back as they came.
    if (registryAddresses.isEmpty() && discoveredNodeIds.isEmpty())
        return records;
    QList<Record> listed;
    for (const Record &record : records) {
        // The registry's claim is tested first, so a record to which both cases apply waits in
        // heldBack. Both stores are keyed by text: a record coming again with the same text
        // replaces the one kept.
        if (registryAddresses.contains(record.address))
            (heldBack[record.address].*held).insert(record.displayText, record);
        else if (isFallback(record.address))
            (fallbacks[record.address].*held).insert(record.displayText, record);
        else
            listed.append(record);
    }
    return listed;
}

// An address is a fallback only if discovery gave it a node id and another address stands first
// for that id: of [a, b], b is one and a is not.
bool DeviceLists::isFallback(const QString &address) const
{
    const QString nodeId = discoveredNodeIds.value(address);
    if (nodeId.isEmpty())
        return false;
    const QStringList addresses = addressesOfNode.value(nodeId);
    return !addresses.isEmpty() && addresses.first() != address;
}

// Lists what was held for the address that is first now, so callers reorder or shorten
// addressesOfNode beforehand. Otherwise queue() would still see a fallback and put the records
// straight back.
void DeviceLists::listFallbacksOf(const QString &nodeId)
{
    const QStringList addresses = addressesOfNode.value(nodeId);
    if (addresses.isEmpty())
        return;
    const HeldBack held = fallbacks.take(addresses.first());
    queue(held.senders.values(), held.receivers.values());
    changed();
}

void DeviceLists::addSenders(const QList<SenderConnection> &records)
{
    queue(records, {});
    changed();
}

void DeviceLists::addReceivers(const QList<ReceiverConnection> &records)
{
    queue({}, records);
    changed();
}

void DeviceLists::queue(const QList<SenderConnection> &senders,
                        const QList<ReceiverConnection> &receivers)
{
    transmitterEntries.add(withoutHeldBack(senders, &HeldBack::senders));
    receiverEntries.add(withoutHeldBack(receivers, &HeldBack::receivers));
}

void DeviceLists::removeNode(const QString &address, const QString &why)
{
    // The registry's entries at the address stay; what they hold back of it goes.
    if (registryAddresses.contains(address)) {
        heldBack.remove(address);
        manual.remove(address);
        forgetManualNodeId(address);
        return;
    }
    transmitterEntries.removeAddress(address, why);
    receiverEntries.removeAddress(address, why);
    manual.remove(address);
    forgetManualNodeId(address);
    changed();
}

// Keeps the two manual tables in step. An emptied list is dropped, so a node id found in
// manualAddressesOfNode has at least one address.
void DeviceLists::forgetManualNodeId(const QString &address)
{
    const QString nodeId = manualNodeIds.take(address);
    if (nodeId.isEmpty())
        return;
    QStringList &addresses = manualAddressesOfNode[nodeId];
    addresses.removeAll(address);
    if (addresses.isEmpty())
        manualAddressesOfNode.remove(nodeId);
}

void DeviceLists::changed()
{
    // A turn already scheduled takes the new changes in their order.
    if (!turnScheduled)
        carryOut();
}

void DeviceLists::carryOut()
{
    // Remembered so that settled() is emitted only when an earlier call had left work over;
    // changes that fit into the first call end without the signal.
    const bool wasScheduled = turnScheduled;
    turnScheduled = false;
    // One budget serves both boxes, and the transmitters draw on it first.
    EntryBudget budget(rowsPerTurn, turnMs);
    transmitterEntries.work(budget);
    receiverEntries.work(budget);
    if (!isSettled()) {
        turnScheduled = true;
        // A posted call: the events waiting meanwhile, input and painting among them, go first.
        QTimer::singleShot(0, this, &DeviceLists::carryOut);
    } else if (wasScheduled) {
        emit settled();
    }
}

void DeviceLists::finishRemovals()
{
    transmitterEntries.finishRemovals();
    receiverEntries.finishRemovals();
}

void DeviceLists::addDiscoveredAddress(const QString &address, const QString &nodeId)
{
    discovered.insert(address);
    if (manual.contains(address))
        removeNode(address, tr("discovery lists the node under its announced name"));
    // A repeated report with the id already recorded stops here, so that the address is not
    // appended twice.
    if (nodeId.isEmpty() || discoveredNodeIds.value(address) == nodeId)
        return;
    discoveredNodeIds.insert(address, nodeId);
    addressesOfNode[nodeId].append(address);
    // A copy, because removeNode() shortens the list in manualAddressesOfNode while the loop runs.
    const QStringList manualOfNode = manualAddressesOfNode.value(nodeId);
    for (const QString &manualAddress : manualOfNode)
        removeNode(manualAddress, tr("discovery lists the node under its announced name"));
    // A registry listing the node holds this address back as well.
    const auto registered = registryNodes.find(nodeId);
    // sameNode keeps an address from being claimed twice for the same registry node.
    if (registered != registryNodes.end() && registered->address != address
        && !registered->sameNode.contains(address)) {
        registered->sameNode.append(address);
        claimAddress(address);
    }
}

// With [a, b, c] and a silent, the order becomes [b, c, a] and the count 1; b silent gives [c, a,
// b] and 2. That equals size - 1, so c silent moves nothing until the count is cleared, as
// nodeAnswered() does. Only the first address can hand over, and not while a registry lists the
// node.
void DeviceLists::nodeNotAnswering(const QString &address)
{
    const QString nodeId = discoveredNodeIds.value(address);
    const auto addresses = addressesOfNode.find(nodeId);
    if (nodeId.isEmpty() || addresses == addressesOfNode.end() || addresses->size() < 2
        || addresses->first() != address || registryNodes.contains(nodeId)
        || takeOvers.value(nodeId) >= addresses->size() - 1)
        return;
    ++takeOvers[nodeId];
    addresses->removeFirst();
    addresses->append(address);
    moveListing(nodeId, address,
                tr("the node does not answer at %1").arg(NmosApi::displayAddress(address)));
}

// With [a, b, c] and the node now at c, the order becomes [c, a, b]. Dropping the take-over count
// lets the fallbacks be tried afresh from there.
void DeviceLists::nodeMoved(const QString &address)
{
    const QString nodeId = discoveredNodeIds.value(address);
    const auto addresses = addressesOfNode.find(nodeId);
    if (nodeId.isEmpty() || addresses == addressesOfNode.end() || addresses->first() == address
        || registryNodes.contains(nodeId))
        return;
    const QString listed = addresses->first();
    addresses->removeAll(address);
    addresses->prepend(address);
    takeOvers.remove(nodeId);
    moveListing(nodeId, listed, tr("the node moved to %1").arg(NmosApi::displayAddress(address)));
}

QStringList DeviceLists::fallbacksOf(const QString &address) const
{
    const QString nodeId = discoveredNodeIds.value(address);
    if (nodeId.isEmpty() || registryNodes.contains(nodeId))
        return {};
    QStringList others = addressesOfNode.value(nodeId);
    others.removeAll(address);
    return others;
}

// Expects the new order in addressesOfNode already. The entries at the old address are copied into
// fallbacks first, since removeAddress() takes them out of the lists they are read from.
void DeviceLists::moveListing(const QString &nodeId, const QString &from, const QString &why)
{
    HeldBack &held = fallbacks[from];
    for (const SenderConnection &record : transmitterEntries.recordsAt(from))
        held.senders.insert(record.displayText, record);
    for (const ReceiverConnection &record : receiverEntries.recordsAt(from))
        held.receivers.insert(record.displayText, record);
    transmitterEntries.removeAddress(from, why);
    receiverEntries.removeAddress(from, why);
    // The old address's entries must be gone before those of the new first address are queued.
    finishRemovals();
    listFallbacksOf(nodeId);
}

void DeviceLists::nodeAnswered(const QString &address)
{
    const QString nodeId = discoveredNodeIds.value(address);
    if (!nodeId.isEmpty())
        takeOvers.remove(nodeId);
}

void DeviceLists::removeDiscoveredAddress(const QString &address)
{
    discovered.remove(address);
    fallbacks.remove(address);
    removeNode(address, tr("the node's multicast DNS announcement ended"));
    const QString nodeId = discoveredNodeIds.take(address);
    if (nodeId.isEmpty())
        return;
    QStringList &addresses = addressesOfNode[nodeId];
    // Read before removeAll() shifts the list: losing b from [a, b] leaves the listing alone,
    // while losing a makes b first and brings in its held entries.
    const bool wasListed = !addresses.isEmpty() && addresses.first() == address;
    addresses.removeAll(address);
    if (addresses.isEmpty()) {
        addressesOfNode.remove(nodeId);
        takeOvers.remove(nodeId);
    } else if (wasListed) {
        listFallbacksOf(nodeId);
    }
}

void DeviceLists::addManualNode(const QString &address, bool answered,
                                const QList<SenderConnection> &senders,
                                const QList<ReceiverConnection> &receivers, const QString &nodeId)
{
    // Discovery wins by address or by node id, and a node that did not answer is not recorded at
    // all.
    if (discovered.contains(address) || !answered
        || (!nodeId.isEmpty() && addressesOfNode.contains(nodeId)))
        return;
    // If the address was known under another id, that pairing goes first, so that it stands under
    // one node id only.
    if (!nodeId.isEmpty() && manualNodeIds.value(address) != nodeId) {
        forgetManualNodeId(address);
        manualNodeIds.insert(address, nodeId);
        manualAddressesOfNode[nodeId].append(address);
        // A registry listing the node holds it back here too.
        const auto registered = registryNodes.find(nodeId);
        // Comes before queue() below, so that the claim already holds when these records are
        // sorted.
        if (registered != registryNodes.end() && registered->address != address
            && !registered->sameNode.contains(address)) {
            registered->sameNode.append(address);
            claimAddress(address);
        }
    }
    queue(senders, receivers);
    changed();
    manual.insert(address);
}

const SenderConnection *DeviceLists::sender(const QString &text) const
{
    return transmitterEntries.find(text);
}

const ReceiverConnection *DeviceLists::receiver(const QString &text) const
{
    return receiverEntries.find(text);
}

QString DeviceLists::nodeOfSender(const QString &senderId) const
{
    return transmitterEntries.addressOfId(senderId);
}

// The name is cut out of an entry's text, a receiver's if there is one; a node without entries in
// either box gives an empty string.
QString DeviceLists::nodeLabel(const QString &nodeAddress) const
{
    if (const auto *receiver = receiverEntries.entryOf(nodeAddress))
        return nodeName(receiver->displayText, receiver->label);
    if (const auto *sender = transmitterEntries.entryOf(nodeAddress))
        return nodeName(sender->displayText, sender->label);
    return {};
}
