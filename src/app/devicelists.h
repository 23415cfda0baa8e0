#pragma once

#include "app/entrylist.h"
#include "nmos/knownnodes.h"
#include "nmos/nmosclient.h"

#include <QHash>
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
//
// A registry's node outranks both: one node is one node address, and while a registry lists
// a node at an address, the entries of discovery and manual devices at that address are held
// back, to come back when the registry no longer lists it.
class DeviceLists : public QObject, public KnownNodes
{
    Q_OBJECT

public:
    // What one turn may put into or take out of the boxes.
    static constexpr int rowsPerTurn = 2000;
    static constexpr qint64 turnMs = 10;

    // One node as a registry lists it, by its node id: its entries all carry its address.
    struct RegistryNode
    {
        QString nodeId;
        QString address;
        QList<SenderConnection> senders;
        QList<ReceiverConnection> receivers;
    };

    DeviceLists(QComboBox *transmitters, QComboBox *receivers, QObject *parent = nullptr);

    void addSenders(const QList<SenderConnection> &records);
    void addReceivers(const QList<ReceiverConnection> &records);
    // Takes every entry with this node address out of both boxes; a manual device at the
    // address counts as not listed any more.
    void removeNode(const QString &address);

    // Discovery reports a node at this address.
    void addDiscoveredAddress(const QString &address);
    bool isDiscovered(const QString &address) const { return discovered.contains(address); }
    const QSet<QString> &discoveredAddresses() const { return discovered; }
    // A manual device's entries; answered: the node has senders or receivers. Nothing is
    // added once discovery has reported the address.
    void addManualNode(const QString &address, bool answered,
                       const QList<SenderConnection> &senders,
                       const QList<ReceiverConnection> &receivers);
    // Manual devices whose node answered with senders or receivers.
    const QSet<QString> &manualAddresses() const { return manual; }

    // Each node's entries replace what the registry listed of it before: an entry whose
    // resource left goes, a new one comes, one whose text or record changed is replaced in
    // place (still current if it was). A node without entries or address leaves the lists.
    // Unlike the other changes these reach the boxes within the call: registry mode bounds
    // the nodes it hands over per turn itself.
    void setRegistryNodes(const QList<RegistryNode> &nodes);
    // Every node the registry listed leaves, in turns like a removal; the entries it held
    // back come back after.
    void clearRegistry();

    // The entry whose text this is, or null.
    const SenderConnection *sender(const QString &text) const;
    const ReceiverConnection *receiver(const QString &text) const;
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
    // The queued removals are carried out now: what the registry does next must not meet
    // entries that are only waiting to leave.
    void finishRemovals();

    // What the registry put into the boxes for one node: texts by resource id.
    struct ListedRegistryNode
    {
        QString address;
        QHash<QString, QString> senderTexts;
        QHash<QString, QString> receiverTexts;
    };
    // Entries of other sources at an address the registry lists, by text.
    struct HeldBack
    {
        QHash<QString, SenderConnection> senders;
        QHash<QString, ReceiverConnection> receivers;
    };

    void claimAddress(const QString &address);
    void releaseAddress(const QString &address);
    void releaseRegistryNode(const QString &nodeId);
    template <typename Record>
    QList<Record> withoutHeldBack(const QList<Record> &records,
                                  QHash<QString, Record> HeldBack::*held);

    EntryList<SenderConnection> transmitterEntries;
    EntryList<ReceiverConnection> receiverEntries;
    QSet<QString> discovered;
    QSet<QString> manual;
    QHash<QString, ListedRegistryNode> registryNodes;
    // Registry nodes per address; an address listed here holds back other sources' entries.
    QHash<QString, int> registryAddresses;
    QHash<QString, HeldBack> heldBack;
    bool turnScheduled = false;
};
