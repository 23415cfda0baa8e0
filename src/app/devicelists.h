#pragma once

#include "app/entrylist.h"
#include "nmos/knownnodes.h"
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
// Changes reach the boxes in order and in bounded steps: what fits into one event-loop
// turn's budget is done within the call, the rest in the turns that follow, so that a node
// with a hundred thousand entries never holds the window for long.
//
// A node that discovery reports outranks a manual device at the same node address: the
// manual device's entries make way, and from then on it lists nothing.
class DeviceLists : public QObject, public KnownNodes
{
    Q_OBJECT

public:
    // What one turn may put into or take out of the boxes.
    static constexpr int rowsPerTurn = 2000;
    static constexpr qint64 turnMs = 10;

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

    // As the boxes' entries tell: a node counts from its first entry in a box until its
    // removal is asked for.
    QString nodeOfSender(const QString &senderId) const override;
    QString nodeLabel(const QString &nodeAddress) const override;

    // Every change asked for has reached the boxes.
    bool isSettled() const { return transmitterEntries.isSettled() && receiverEntries.isSettled(); }

signals:
    // The changes left for later turns have all reached the boxes.
    void settled();

private:
    // Carries out one turn's worth of the changes; schedules the next turn if any are left.
    void carryOut();
    void changed();

    bool turnScheduled = false;
    EntryList<NmosClient::SenderConnection> transmitterEntries;
    EntryList<NmosClient::ReceiverConnection> receiverEntries;
    QSet<QString> discovered;
    QSet<QString> manual;
};
