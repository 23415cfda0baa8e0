#include "app/devicelists.h"

#include "nmos/devicecontrols.h"
#include "widgets/sortedcompleter.h"

#include <QComboBox>
#include <QTimer>

namespace {

// An entry's text is "<node name> (<address as shown>-<label>)", marked at its end when its
// device is not controllable; the shown address holds no blank, while the name and the label
// may hold anything.
QString nodeName(const QString &displayText, const QString &label)
{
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
}

// Entries at an address a registry lists wait until it no longer does.
template <typename Record>
QList<Record> DeviceLists::withoutHeldBack(const QList<Record> &records,
                                           QHash<QString, Record> HeldBack::*held)
{
    if (registryAddresses.isEmpty())
        return records;
    QList<Record> listed;
    for (const Record &record : records) {
        if (registryAddresses.contains(record.address))
            (heldBack[record.address].*held).insert(record.displayText, record);
        else
            listed.append(record);
    }
    return listed;
}

void DeviceLists::addSenders(const QList<SenderConnection> &records)
{
    transmitterEntries.add(withoutHeldBack(records, &HeldBack::senders));
    changed();
}

void DeviceLists::addReceivers(const QList<ReceiverConnection> &records)
{
    receiverEntries.add(withoutHeldBack(records, &HeldBack::receivers));
    changed();
}

void DeviceLists::removeNode(const QString &address)
{
    // The registry's entries at the address stay; what they hold back of it goes.
    if (registryAddresses.contains(address)) {
        heldBack.remove(address);
        manual.remove(address);
        return;
    }
    transmitterEntries.removeAddress(address);
    receiverEntries.removeAddress(address);
    manual.remove(address);
    changed();
}

void DeviceLists::changed()
{
    // A turn already scheduled takes the new changes in their order.
    if (!turnScheduled)
        carryOut();
}

void DeviceLists::carryOut()
{
    const bool wasScheduled = turnScheduled;
    turnScheduled = false;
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

void DeviceLists::addDiscoveredAddress(const QString &address)
{
    discovered.insert(address);
    if (manual.contains(address))
        removeNode(address);
}

void DeviceLists::addManualNode(const QString &address, bool answered,
                                const QList<SenderConnection> &senders,
                                const QList<ReceiverConnection> &receivers)
{
    if (discovered.contains(address) || !answered)
        return;
    addSenders(senders);
    addReceivers(receivers);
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

QString DeviceLists::nodeLabel(const QString &nodeAddress) const
{
    if (const auto *receiver = receiverEntries.entryOf(nodeAddress))
        return nodeName(receiver->displayText, receiver->label);
    if (const auto *sender = transmitterEntries.entryOf(nodeAddress))
        return nodeName(sender->displayText, sender->label);
    return {};
}
