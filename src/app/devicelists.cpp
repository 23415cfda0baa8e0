#include "app/devicelists.h"

#include "widgets/sortedcompleter.h"

#include <QComboBox>

DeviceLists::DeviceLists(QComboBox *transmitters, QComboBox *receivers, QObject *parent)
    : QObject(parent), transmitterEntries(transmitters), receiverEntries(receivers)
{
    installSortedCompleter(transmitters);
    installSortedCompleter(receivers);
}

void DeviceLists::addSenders(const QList<NmosClient::SenderConnection> &records)
{
    transmitterEntries.add(records);
}

void DeviceLists::addReceivers(const QList<NmosClient::ReceiverConnection> &records)
{
    receiverEntries.add(records);
}

void DeviceLists::removeNode(const QString &address)
{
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
