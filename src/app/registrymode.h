#pragma once

#include "app/registryreader.h"
#include "discovery/unicastdnsbrowser.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class DeviceLists;
class QThread;
class QTimer;
class RegistryBrowser;
struct RegistryCandidate;

namespace QMdnsEngine {
class AbstractServer;
}

// The device lists as a registry's Query API shows the plant: the registry discovery finds
// (or the one the operator set) is read and followed live, and each node it touches has its
// entries replaced in the lists. A failing registry gives way to the next; with none, the
// lists hold only what peer-to-peer discovery and manual devices bring.
//
// The registry is read on a thread of its own (a large plant is hundreds of megabytes of
// JSON); this thread only puts the nodes' built entries into the lists.
class RegistryMode : public QObject
{
    Q_OBJECT

public:
    // Without a server, the application's one is used; unicast DNS-SD asks the system's
    // DNS servers in its search domains unless told otherwise.
    explicit RegistryMode(DeviceLists *lists, QMdnsEngine::AbstractServer *server = nullptr,
                          const UnicastDnsBrowser::Setup &unicast
                          = UnicastDnsBrowser::systemSetup(),
                          QObject *parent = nullptr);
    // Waits for the reader's thread, which has the reader deleted first.
    ~RegistryMode() override;

    // The operator's Query API URL; empty: the registries discovery finds. Takes effect at
    // once. False with the reason when the URL is unusable, and nothing changes.
    bool setRegistryUrl(const QString &url, QString *errorText);

    // From now on the registry's resources reach the plant too, all known ones first; a
    // registry given up leaves it empty.
    void followPlant();

signals:
    void plantRead(const PlantSnapshot &plant);
    void plantChanged(const PlantDelta &delta);
    // One short sentence for the status line, and the whole text with its details.
    void statusChanged(const QString &text, const QString &detail);
    // A grain changed senders or receivers of the node at this address, such as a
    // receiver's subscription that another controller patched.
    void nodeEndpointsChanged(const QString &nodeAddress);
    // The resources of the registry now in use, or null when none is: what the workflows
    // and status lines read for the nodes it lists.
    void registryStateChanged(std::shared_ptr<const RegistryState> state);

private:
    void onRegistryChosen(const RegistryCandidate &registry);
    void onFallBack();
    void onExchangeFailed(const NmosReply::Result &result);
    // The registry in use is left: its reader goes and its nodes leave the lists.
    void dropReader();
    // The nodes' entries go into the lists over the next event-loop turns, a bounded number
    // of entries per turn, so that a plant's whole listing never holds the window long. A
    // node's later entries take the place of those still waiting.
    void showNodes(const ReadRegistryNodes &nodes);
    void showPendingNodes();
    void setStatus(const QString &text, const QString &detail);

    DeviceLists *lists;
    RegistryBrowser *browser;
    QThread *readerThread;
    RegistryReader *reader = nullptr;
    // The receiver of the reader's signals: deleted with the reader's use, it takes what the
    // reader said and the window has not yet heard with it.
    QObject *readerSignals = nullptr;
    // Nodes whose entries are not yet in the lists, in the order of their entries' texts (by
    // name, then id): each turn's nodes then go into the boxes as a few blocks of rows, not
    // one block per node between the entries already listed.
    QMap<QString, DeviceLists::RegistryNode> pendingNodes;
    QHash<QString, QString> pendingKeys; // node id -> its key in pendingNodes
    QTimer *pendingTimer;
    QString status;
    bool plantFollowed = false;
    QString statusDetail;
};
