/*
 * Connects the registry the browser chooses to the device lists, using one reader at a time on a
 * separate thread. Each chosen registry gets a new reader, whose signals are handled back in this
 * object's thread. The nodes it reads wait in a sorted queue that a timer empties into the lists
 * in short turns; once the queue is empty the reader is told, and it then releases its held
 * subscriptions. dropReader() undoes all of this and comes before every change of registry.
 */
#include "app/registrymode.h"

#include "app/devicelists.h"
#include "discovery/registrybrowser.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// One turn puts nodes into the lists for this long, the lists' share of the 50 ms a turn may
// take, in steps of about so many entries (a node counts for one at least, as one that
// leaves has entries to take out): each step costs the boxes a pass over all their entries.
constexpr int turnMs = 20;
constexpr int entriesPerStep = DeviceLists::rowsPerTurn / 2;

} // namespace

RegistryMode::RegistryMode(DeviceLists *lists, QMdnsEngine::AbstractServer *server,
                           const UnicastDnsBrowser::Setup &unicast, QObject *parent)
    : QObject(parent), lists(lists),
      browser(new RegistryBrowser(server, unicast, RegistryBrowser::Timing(), nullptr, this)),
      readerThread(new QThread(this)), pendingTimer(new QTimer(this))
{
    readerThread->setObjectName(QStringLiteral("registry reader"));
    pendingTimer->setSingleShot(true);
    // A zero interval fires on a later pass of the event loop, so input and painting get their
    // turn between two batches.
    pendingTimer->setInterval(0);
    connect(pendingTimer, &QTimer::timeout, this, &RegistryMode::showPendingNodes);
    connect(browser, &RegistryBrowser::registryChosen, this, &RegistryMode::onRegistryChosen);
    connect(browser, &RegistryBrowser::fallBackToPeerToPeer, this, &RegistryMode::onFallBack);
    connect(browser, &RegistryBrowser::statusChanged, this, &RegistryMode::setStatus);
}

RegistryMode::~RegistryMode()
{
    // The thread's end deletes what waits for deletion there, the reader among them.
    if (reader)
        reader->deleteLater();
    // If no registry was ever chosen, the thread never ran and both calls return at once.
    readerThread->quit();
    readerThread->wait();
}

bool RegistryMode::setRegistryUrl(const QString &url, QString *errorText)
{
    if (url.isEmpty()) {
        // Discovery is already on, so the registry it has found stays in use.
        if (!browser->usesFixedRegistry())
            return true;
        // The old reader goes and the status is set before discovery starts, so that whatever the
        // browser chooses or reports from then on is neither dropped nor overwritten here.
        dropReader();
        const QString text = tr("Peer-to-peer discovery until a registry is found");
        setStatus(text, text);
        browser->useDiscovery();
        return true;
    }
    // Strict mode refuses a malformed URL, such as one with a stray "%", where the default mode
    // would try to repair it. The registry in use is untouched by a refusal.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) {
        *errorText = tr("Not a URL: \"%1\"").arg(url);
        return false;
    }
    return browser->useFixedRegistry(parsed, errorText);
}

void RegistryMode::onRegistryChosen(const RegistryCandidate &registry)
{
    dropReader();
    readerThread->start();
    // Created without a parent, because Qt does not move an object that has one to another thread.
    reader = new RegistryReader(registry.baseUrl);
    reader->moveToThread(readerThread);
    // As the connections' context object it lives in this thread, so the lambdas run here although
    // the reader emits in its own thread.
    readerSignals = new QObject(this);
    connect(reader, &RegistryReader::nodesRead, readerSignals,
            [this](const ReadRegistryNodes &nodes) { showNodes(nodes); });
    connect(reader, &RegistryReader::nodeEndpointsChanged, readerSignals,
            [this](const QString &address) { emit nodeEndpointsChanged(address); });
    connect(reader, &RegistryReader::exchangeFailed, readerSignals,
            [this](const NmosReply::Result &result) { onExchangeFailed(result); });
    connect(reader, &RegistryReader::statusTextChanged, readerSignals,
            [this](const QString &text) { setStatus(text, text); });
    connect(reader, &RegistryReader::answered, readerSignals,
            [this] { browser->reportAnswered(); });
    connect(reader, &RegistryReader::plantRead, readerSignals,
            [this](const PlantSnapshot &plant) { emit plantRead(plant); });
    connect(reader, &RegistryReader::plantChanged, readerSignals,
            [this](const PlantDelta &delta) { emit plantChanged(delta); });
    emit registryStateChanged(reader->registryState());
    // The queued call runs in the reader's thread, so it takes copies: by then these members may
    // have changed, and they belong to this thread.
    RegistryReader *started = reader;
    const bool plant = plantFollowed;
    QMetaObject::invokeMethod(
        reader,
        [started, plant] {
            // Must come before start(), which passes the hold on to the client it creates.
            started->holdSubscriptionsUntilShown();
            started->start();
            if (plant)
                started->followPlant();
        },
        Qt::QueuedConnection);
}

void RegistryMode::followPlant()
{
    if (plantFollowed)
        return;
    // The flag is kept even without a reader, and onRegistryChosen() passes it to each later one;
    // the call below serves only the reader already running.
    plantFollowed = true;
    if (reader)
        QMetaObject::invokeMethod(reader, &RegistryReader::followPlant, Qt::QueuedConnection);
}

void RegistryMode::onFallBack()
{
    dropReader();
}

void RegistryMode::onExchangeFailed(const NmosReply::Result &result)
{
    const std::optional<RegistryFailure> failure
        = registryFailureOf(result.error, result.httpStatus);
    // A 4xx or an unreadable page is this client's or the data's problem, not the registry
    // being down; the client tries again later.
    if (failure)
        browser->reportFailure(*failure, result.errorText);
}

void RegistryMode::dropReader()
{
    // Without a reader there is nothing to undo, so repeated calls emit no further signals.
    if (!reader)
        return;
    // Whatever the reader said that has not reached this thread yet goes with its receiver;
    // the reader and the resources it holds go in its own thread.
    delete readerSignals;
    readerSignals = nullptr;
    reader->deleteLater();
    reader = nullptr;
    pendingNodes.clear();
    pendingKeys.clear();
    // A timeout after this point would find the queue empty and call nodesShown() on a null
    // reader.
    pendingTimer->stop();
    lists->clearRegistry();
    if (plantFollowed) {
        const QVector<QueryResourceType> &types = allQueryResourceTypes();
        // A delta that replaces every kind of resource and carries no records empties the plant
        // for its listeners.
        PlantDelta empty;
        empty.replaced = QSet<QueryResourceType>(types.begin(), types.end());
        emit plantChanged(empty);
    }
    emit registryStateChanged(nullptr);
}

void RegistryMode::showNodes(const ReadRegistryNodes &nodes)
{
    for (const ReadRegistryNode &read : nodes) {
        // The key begins with the node's name, so a renamed node comes under a new key. Its
        // waiting entry has to be removed by the old key, or the node would be listed twice, the
        // second time perhaps with the older entries.
        const auto waiting = pendingKeys.constFind(read.node.nodeId);
        if (waiting != pendingKeys.constEnd())
            pendingNodes.remove(*waiting);
        pendingKeys.insert(read.node.nodeId, read.order);
        pendingNodes.insert(read.order, read.node);
    }
    // A timer already running is left alone, so that batches in quick succession do not keep
    // putting the turn off.
    if (!pendingNodes.isEmpty() && !pendingTimer->isActive())
        pendingTimer->start();
}

void RegistryMode::showPendingNodes()
{
    QElapsedTimer turn;
    turn.start();
    // The time is checked between steps only, so a turn can run over by the length of one step.
    while (!pendingNodes.isEmpty() && !turn.hasExpired(turnMs)) {
        QList<DeviceLists::RegistryNode> nodes;
        int entries = 0;
        // A node is never split, so a step can exceed its limit by part of the last node. One with
        // 3 senders and 2 receivers counts 5, one with neither counts 1.
        for (auto it = pendingNodes.begin();
             it != pendingNodes.end() && entries < entriesPerStep;) {
            pendingKeys.remove(it->nodeId);
            entries += std::max(1, it->senders.size() + it->receivers.size());
            nodes.append(*it);
            it = pendingNodes.erase(it);
        }
        lists->setRegistryNodes(nodes);
    }
    // Either another turn follows or the reader learns that all is shown. That call is queued
    // because nodesShown() works on the reader's client and state, which belong to its thread.
    if (!pendingNodes.isEmpty())
        pendingTimer->start();
    else
        QMetaObject::invokeMethod(reader, &RegistryReader::nodesShown, Qt::QueuedConnection);
}

void RegistryMode::setStatus(const QString &text, const QString &detail)
{
    // Listeners hear only of real changes; a new detail under the same short text counts as one.
    if (status == text && statusDetail == detail)
        return;
    status = text;
    statusDetail = detail;
    emit statusChanged(status, statusDetail);
}
