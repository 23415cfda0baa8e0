#include "app/registryreader.h"

#include "app/applogging.h"
#include "app/heaptrim.h"
#include "nmos/queryapiclient.h"
#include "nmos/registryentries.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>

#include <functional>
#include <utility>

namespace {

DeviceLists::RegistryNode listNode(const QString &nodeId, const RegistryEntries &entries,
                                   const QString &address)
{
    DeviceLists::RegistryNode node {nodeId, address, {}, {}};
    node.senders.reserve(entries.senders.size());
    for (const RegistrySender &sender : entries.senders)
        node.senders.append(sender.connection);
    node.receivers.reserve(entries.receivers.size());
    for (const RegistryReceiver &receiver : entries.receivers)
        node.receivers.append(receiver.connection);
    return node;
}

} // namespace

RegistryReader::RegistryReader(const QUrl &baseUrl, QObject *parent)
    : QObject(parent), baseUrl(baseUrl)
{
    qRegisterMetaType<ReadRegistryNodes>();
    qRegisterMetaType<NmosReply::Result>();
    qRegisterMetaType<PlantDelta>();
    qRegisterMetaType<PlantSnapshot>();
    qRegisterMetaType<PlantChange>();
}

RegistryReader::~RegistryReader() = default;

void RegistryReader::start()
{
    client = new QueryApiClient(baseUrl, this);
    heapTrim = new HeapTrim(this);
    connect(client, &QueryApiClient::listed, this, &RegistryReader::onListed);
    connect(client, &QueryApiClient::changed, this, &RegistryReader::onChanged);
    connect(client, &QueryApiClient::exchangeFailed, this, &RegistryReader::exchangeFailed);
    connect(client, &QueryApiClient::statusTextChanged, this, &RegistryReader::statusTextChanged);
    client->setSubscriptionsHeld(holdingSubscriptions);
    client->start();
}

void RegistryReader::onListed(const QueryListing &listing)
{
    if (!std::exchange(hasAnswered, true))
        emit answered();
    if (listing.complete)
        qCInfo(lcDevices).noquote()
            << "Registry listed" << listing.ids.size() << "of" << queryResourcePath(listing.type);
    touch(state->apply(listing), true);
    // A list's pages reach the plant once it is complete, in place of what it held.
    if (listing.complete) {
        plantWhole.insert(listing.type);
        plantIds.remove(listing.type);
        schedulePlant();
    }
}

void RegistryReader::onChanged(QueryResourceType type, const QVector<ResourceChange> &changes)
{
    QSet<QString> changedIds;
    const QSet<QString> nodeIds = state->apply(type, changes, &changedIds);
    touch(nodeIds, false);
    // A start-up sync repeats what is known and builds nothing, but its messages passed
    // through the sockets' buffers and the parser.
    heapTrim->request();
    if (!changedIds.isEmpty() && !plantWhole.contains(type)) {
        plantIds[type].unite(changedIds);
        schedulePlant();
    }
    if (type != QueryResourceType::Senders && type != QueryResourceType::Receivers)
        return;
    for (const QString &nodeId : nodeIds) {
        const QString address = state->nodeEndpoint(nodeId).address;
        if (!address.isEmpty())
            emit nodeEndpointsChanged(address);
    }
}

void RegistryReader::touch(const QSet<QString> &nodeIds, bool byListing)
{
    touched.unite(nodeIds);
    if (byListing && client->isListing())
        return;
    // A listing that brought no node holds nothing back.
    if (touched.isEmpty() && !buildScheduled && !nodesOut)
        releaseSubscriptions();
    if (touched.isEmpty() || buildScheduled)
        return;
    buildScheduled = true;
    QTimer::singleShot(0, this, &RegistryReader::buildTouched);
}

void RegistryReader::buildTouched()
{
    buildScheduled = false;
    const QVector<QString> nodeIds(touched.cbegin(), touched.cend());
    touched.clear();
    // A plant's thousands of nodes are built on the thread pool while this thread waits, so
    // that nothing changes the state meanwhile.
    const std::function<ReadRegistryNode(const QString &)> build
        = [this](const QString &nodeId) -> ReadRegistryNode {
        return {state->nodeName(nodeId) + QLatin1String(" (") + QChar(0) + nodeId,
                listNode(nodeId, state->entriesOf(nodeId), state->nodeEndpoint(nodeId).address)};
    };
    const ReadRegistryNodes nodes = QtConcurrent::blockingMapped<ReadRegistryNodes>(nodeIds, build);
    nodesOut = true;
    emit nodesRead(nodes);
    heapTrim->request();
}

void RegistryReader::nodesShown()
{
    nodesOut = false;
    releaseSubscriptions();
    schedulePlant();
}

void RegistryReader::followPlant()
{
    if (plantFollowed)
        return;
    updatePlant();
    plantFollowed = true;
    // Handed over rather than shared: a copy kept here would be copied whole by its next change.
    emit plantRead(std::exchange(plant, {}));
}

bool RegistryReader::plantWaits() const
{
    // Unfollowed, the plant waits until the lists are read and shown: the window's entries
    // come first.
    return !plantFollowed && (client->isListing() || nodesOut);
}

void RegistryReader::schedulePlant()
{
    if (plantWaits() || std::exchange(plantScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        plantScheduled = false;
        if (!plantWaits())
            updatePlant();
    });
}

void RegistryReader::updatePlant()
{
    if (plantWhole.isEmpty() && plantIds.isEmpty())
        return;
    const PlantDelta delta
        = state->plantDelta(std::exchange(plantWhole, {}), std::exchange(plantIds, {}));
    if (plantFollowed) {
        emit plantChanged(delta);
        return;
    }
    plant.apply(delta);
    if (heapTrim)
        heapTrim->request();
}

void RegistryReader::releaseSubscriptions()
{
    if (!holdingSubscriptions)
        return;
    holdingSubscriptions = false;
    client->setSubscriptionsHeld(false);
}
