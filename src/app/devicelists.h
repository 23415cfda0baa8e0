#pragma once

#include "app/entrylist.h"
#include "nmos/knownnodes.h"
#include "nmos/nmosclient.h"
#include "nmos/nodefallbacks.h"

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
// A node that discovery reports outranks a manual device at the same node address or of the
// same node id: the manual device's entries make way, and from then on it lists nothing.
//
// A registry's node outranks both: while a registry lists a node, the entries of discovery
// and manual devices at its address, and theirs of the same node id at any address, are held
// back, to come back when the registry no longer lists it (and only if
// their source still lists them).
//
// One node is one entry: of the addresses discovery reports for one node id, the first that
// answered is listed, and the others are held as that node's fallbacks, to be listed when it
// leaves; a node its source reports at a new address is listed there (see nodeMoved()). The
// other addresses are the node's requests' fallbacks too (NodeFallbacks).
class DeviceLists : public QObject, public KnownNodes, public NodeFallbacks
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
    // address counts as not listed any more. why: the reason, for the operator.
    void removeNode(const QString &address, const QString &why = tr("the node was removed"));

    // Discovery reports a node at this address; nodeId: its "self" id, empty when unknown.
    void addDiscoveredAddress(const QString &address, const QString &nodeId = {});
    // Discovery no longer lists the node at this address (its service went away): its
    // entries leave, and a registry that lists it later does not bring them back.
    void removeDiscoveredAddress(const QString &address);
    bool isDiscovered(const QString &address) const { return discovered.contains(address); }
    const QSet<QString> &discoveredAddresses() const { return discovered; }
    // The node at this address does not answer: if discovery reported the node at another
    // address too, that address takes the node's entries over (a chosen entry follows, see
    // EntryList), and this one becomes the last of its fallbacks. Each fallback is tried once
    // until the node answers again (answered()).
    void nodeNotAnswering(const QString &address);
    void nodeAnswered(const QString &address);
    // The source that listed the node reports it at this address now, or a request found the
    // node there: it takes the node's entries over (a chosen entry follows), and the address
    // listed so far becomes a fallback.
    void nodeMoved(const QString &address) override;
    // Discovery's other addresses of the node at this address, the listed one first; none for
    // a node the registry lists.
    QStringList fallbacksOf(const QString &address) const override;
    // A manual device's entries; answered: the node has senders or receivers; nodeId: its
    // "self" id, empty when unknown. Nothing is added once discovery has reported the address
    // or the node id.
    void addManualNode(const QString &address, bool answered,
                       const QList<SenderConnection> &senders,
                       const QList<ReceiverConnection> &receivers, const QString &nodeId = {});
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
    // The entry a box showed has left it; the box keeps the text (see EndpointChoice).
    void chosenEntryLeft(QComboBox *box, const QString &why);
    // That entry is listed again and is the box's choice again.
    void chosenEntryBack(QComboBox *box);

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
        // Discovery's addresses of the same node id, held back as the registry's address is.
        QStringList sameNode;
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
    // The other sources' addresses of this node id that a registry listing it holds back.
    QStringList sameNodeAddresses(const QString &nodeId, const QString &registryAddress) const;
    void forgetManualNodeId(const QString &address);
    // Queues the records that are not held back; held-back ones are kept where they belong.
    void queue(const QList<SenderConnection> &senders, const QList<ReceiverConnection> &receivers);
    // Discovery's addresses of this node id, but for the one listed, as the node's fallbacks.
    bool isFallback(const QString &address) const;
    // The fallbacks' entries, which the listed address's leaving brings in.
    void listFallbacksOf(const QString &nodeId);
    void releaseAddress(const QString &address);
    // The entries at from become fallbacks, and the node's first address is listed instead.
    void moveListing(const QString &nodeId, const QString &from, const QString &why);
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
    // Discovery's node ids by address, and each node id's addresses in the order they were
    // reported (the first is listed); both shrink as discovery loses the addresses.
    QHash<QString, QString> discoveredNodeIds;
    QHash<QString, QStringList> addressesOfNode;
    QHash<QString, HeldBack> fallbacks;
    // Take-overs since the node last answered, by node id.
    QHash<QString, int> takeOvers;
    // Manual devices' node ids, by address and the other way round.
    QHash<QString, QString> manualNodeIds;
    QHash<QString, QStringList> manualAddressesOfNode;
    bool turnScheduled = false;
};
