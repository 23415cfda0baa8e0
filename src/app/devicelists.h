#pragma once

#include "app/entrylist.h"
#include "nmos/nmosclient.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QComboBox;

// The transmitter and receiver boxes' entries: the records of every node listed, from
// whatever source, one entry per text, in text order, looked up by text and by node address.
// Nothing here ever changes a box's text or current item.
//
// A node that discovery reports outranks a manual device at the same node address: the
// manual device's entries make way, and from then on it lists nothing.
class DeviceLists : public QObject
{
    Q_OBJECT

public:
    DeviceLists(QComboBox *transmitters, QComboBox *receivers, QObject *parent = nullptr);

    void addSenders(const QList<NmosClient::SenderConnection> &records);
    void addReceivers(const QList<NmosClient::ReceiverConnection> &records);
    // Takes every entry with this node address out of both boxes; a manual device at the
    // address counts as not listed any more.
    void removeNode(const QString &address);

    // Discovery reports a node at this address.
    void addDiscoveredAddress(const QString &address);
    bool isDiscovered(const QString &address) const { return discovered.contains(address); }
    // A manual device's entries; answered: the node has senders or receivers. Nothing is
    // added once discovery has reported the address.
    void addManualNode(const QString &address, bool answered,
                       const QList<NmosClient::SenderConnection> &senders,
                       const QList<NmosClient::ReceiverConnection> &receivers);
    // Manual devices whose node answered with senders or receivers.
    const QSet<QString> &manualAddresses() const { return manual; }

    // The entry whose text this is, or null.
    const NmosClient::SenderConnection *sender(const QString &text) const;
    const NmosClient::ReceiverConnection *receiver(const QString &text) const;
    int senderCount() const { return transmitterEntries.size(); }
    int receiverCount() const { return receiverEntries.size(); }

private:
    EntryList<NmosClient::SenderConnection> transmitterEntries;
    EntryList<NmosClient::ReceiverConnection> receiverEntries;
    QSet<QString> discovered;
    QSet<QString> manual;
};
