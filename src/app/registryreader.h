#pragma once

#include "app/devicelists.h"
#include "nmos/nmosreply.h"
#include "nmos/plantsnapshot.h"
#include "nmos/queryresource.h"
#include "nmos/registrystate.h"

#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVector>

#include <memory>

class HeapTrim;
class QueryApiClient;
struct QueryListing;

// One node's entries as the lists take them, with the key that orders the nodes waiting for
// the lists: their entries' texts begin with the node's name, then come by id.
struct ReadRegistryNode
{
    QString order;
    DeviceLists::RegistryNode node;
};
using ReadRegistryNodes = QVector<ReadRegistryNode>;
Q_DECLARE_METATYPE(ReadRegistryNodes)

// Reads one registry's Query API and keeps its resources, off the window's thread: meant to
// be moved to a thread of its own, where start() makes the client, and deleted there. Each
// listing or grain that touches nodes comes out as those nodes' entries, built, in the order
// the registry told of the changes.
class RegistryReader : public QObject
{
    Q_OBJECT

public:
    explicit RegistryReader(const QUrl &baseUrl, QObject *parent = nullptr);
    ~RegistryReader() override;

    // In the reader's thread.
    void start();
    // Before start(): the first subscriptions wait until the window has shown the first
    // listing's nodes (nodesShown()). Made at once, the registry's first grains, the whole
    // plant again, took the cores the window needed to fill its lists.
    void holdSubscriptionsUntilShown() { holdingSubscriptions = true; }
    // The window has shown every node read so far.
    void nodesShown();
    // The plant's records as known so far come out once (plantRead), then every change to
    // them (plantChanged).
    void followPlant();
    // What the reader knows of the registry, for readers on other threads.
    std::shared_ptr<const RegistryState> registryState() const { return state; }

signals:
    void nodesRead(const ReadRegistryNodes &nodes);
    // The registry answered a listing, for the first time since start().
    void answered();
    // A grain changed senders or receivers of the node at this address.
    void nodeEndpointsChanged(const QString &nodeAddress);
    void exchangeFailed(const NmosReply::Result &result);
    void statusTextChanged(const QString &text);
    void plantRead(const PlantSnapshot &plant);
    void plantChanged(const PlantDelta &delta);

private:
    void onListed(const QueryListing &listing);
    void onChanged(QueryResourceType type, const QVector<ResourceChange> &changes);
    // The nodes are built once the changes waiting in this thread's queue are applied, and
    // what listings touched only once no list is being read: a plant's lists each touch
    // every node page by page, and a node's entries need them all. Grains' nodes are built
    // at once.
    void touch(const QSet<QString> &nodeIds, bool byListing);
    void buildTouched();
    void releaseSubscriptions();
    // The plant's records follow the state once this thread's waiting work is done and, until
    // the plant is followed, once no list is being read and the window has shown the nodes.
    bool plantWaits() const;
    void schedulePlant();
    void updatePlant();

    QUrl baseUrl;
    QueryApiClient *client = nullptr;
    std::shared_ptr<RegistryState> state = std::make_shared<RegistryState>();
    HeapTrim *heapTrim = nullptr;
    QSet<QString> touched;
    bool buildScheduled = false;
    bool holdingSubscriptions = false;
    // Nodes were read that the window has not said it has shown.
    bool nodesOut = false;
    bool plantFollowed = false;
    // Kept current from the start, so that a plant view opened later has every record at
    // once; handed over by followPlant(). Its texts are the state's records' own.
    PlantSnapshot plant;
    // What the plant has not taken yet: kinds listed anew as a whole, ids grains changed.
    QSet<QueryResourceType> plantWhole;
    QHash<QueryResourceType, QSet<QString>> plantIds;
    bool plantScheduled = false;
    bool hasAnswered = false;
};
