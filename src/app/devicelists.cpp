#include "app/devicelists.h"

#include "widgets/sortedcompleter.h"

#include <QComboBox>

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

void DeviceLists::addSenders(const QList<NmosClient::SenderConnection> &records)
{
    transmitterEntries.add(withoutHeldBack(records, &HeldBack::senders));
}

void DeviceLists::addReceivers(const QList<NmosClient::ReceiverConnection> &records)
{
    receiverEntries.add(withoutHeldBack(records, &HeldBack::receivers));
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
}

void DeviceLists::addDiscoveredAddress(const QString &address)
{
    discovered.insert(address);
    if (manual.contains(address))
        removeNode(address);
}

void DeviceLists::addManualNode(const QString &address, bool answered,
                                const QList<NmosClient::SenderConnection> &senders,
                                const QList<NmosClient::ReceiverConnection> &receivers)
{
    if (discovered.contains(address) || !answered)
        return;
    addSenders(senders);
    addReceivers(receivers);
    manual.insert(address);
}

const NmosClient::SenderConnection *DeviceLists::sender(const QString &text) const
{
    return transmitterEntries.find(text);
}

const NmosClient::ReceiverConnection *DeviceLists::receiver(const QString &text) const
{
    return receiverEntries.find(text);
}
