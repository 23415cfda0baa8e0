#pragma once

#include "nmos/registrystate.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class DeviceLists;
class QTimer;
class QueryApiClient;
class RegistryBrowser;
struct QueryExchangeResult;
struct QueryListing;
struct RegistryCandidate;

namespace QMdnsEngine {
class AbstractServer;
}

// The device lists as a registry's Query API shows the plant: the registry discovery finds
// (or the one the operator set) is read and followed live, and each node it touches has its
// entries replaced in the lists. A failing registry gives way to the next; with none, the
// lists hold only what peer-to-peer discovery and manual devices bring.
class RegistryMode : public QObject
{
    Q_OBJECT

public:
    // Without a server, the application's one is used.
    explicit RegistryMode(DeviceLists *lists, QMdnsEngine::AbstractServer *server = nullptr,
                          QObject *parent = nullptr);

    // The operator's Query API URL; empty: the registries discovery finds. Takes effect at
    // once. False with the reason when the URL is unusable, and nothing changes.
    bool setRegistryUrl(const QString &url, QString *errorText);

signals:
    void statusTextChanged(const QString &text);
    // A grain changed senders or receivers of the node at this address, such as a
    // receiver's subscription that another controller patched.
    void nodeEndpointsChanged(const QString &nodeAddress);

private:
    void onRegistryChosen(const RegistryCandidate &registry);
    void onFallBack();
    void onListed(const QueryListing &listing);
    void onExchangeFailed(const QueryExchangeResult &result);
    void onChanged(QueryResourceType type, const QVector<ResourceChange> &changes);
    // The registry in use is left: its client goes and its nodes leave the lists.
    void dropClient();
    // The nodes' entries go into the lists over the next event-loop turns, a bounded number
    // of nodes per turn, so that a plant's whole listing never holds the window long.
    void showNodes(const QSet<QString> &nodeIds);
    void showPendingNodes();
    void setStatus(const QString &text);

    DeviceLists *lists;
    RegistryBrowser *browser;
    QueryApiClient *client = nullptr;
    RegistryState state;
    // Nodes whose entries may have changed and are not yet in the lists again, in the order
    // of their entries' texts (by name, then id): each turn's nodes then go into the boxes
    // as a few blocks of rows, not one block per node between the entries already listed.
    QMap<QString, QString> pendingNodes;
    QHash<QString, QString> pendingKeys; // node id -> its key in pendingNodes
    QTimer *pendingTimer;
    QString status;
};
