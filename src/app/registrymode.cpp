#include "app/registrymode.h"

#include "app/applogging.h"
#include "app/devicelists.h"
#include "discovery/registrybrowser.h"
#include "nmos/queryapiclient.h"
#include "nmos/registryentries.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

namespace {

// How long one turn builds entries before they go into the lists: a good part of the
// 50 ms a turn may take, the lists' own work coming on top, yet few turns for a whole plant,
// as each turn's change costs the boxes a pass over all their entries.
constexpr int buildMsPerTurn = 20;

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

RegistryMode::RegistryMode(DeviceLists *lists, QMdnsEngine::AbstractServer *server, QObject *parent)
    : QObject(parent), lists(lists), browser(new RegistryBrowser(server, nullptr, this)),
      pendingTimer(new QTimer(this))
{
    pendingTimer->setSingleShot(true);
    pendingTimer->setInterval(0);
    connect(pendingTimer, &QTimer::timeout, this, &RegistryMode::showPendingNodes);
    connect(browser, &RegistryBrowser::registryChosen, this, &RegistryMode::onRegistryChosen);
    connect(browser, &RegistryBrowser::fallBackToPeerToPeer, this, &RegistryMode::onFallBack);
    connect(browser, &RegistryBrowser::statusTextChanged, this, &RegistryMode::setStatus);
}

bool RegistryMode::setRegistryUrl(const QString &url, QString *errorText)
{
    if (url.isEmpty()) {
        if (!browser->usesFixedRegistry())
            return true;
        dropClient();
        setStatus(tr("Looking for a registry; until one is found, peer-to-peer discovery"));
        browser->useDiscovery();
        return true;
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) {
        *errorText = tr("Not a URL: \"%1\"").arg(url);
        return false;
    }
    return browser->useFixedRegistry(parsed, errorText);
}

void RegistryMode::onRegistryChosen(const RegistryCandidate &registry)
{
    dropClient();
    client = new QueryApiClient(registry.baseUrl, this);
    connect(client, &QueryApiClient::listed, this, &RegistryMode::onListed);
    connect(client, &QueryApiClient::changed, this, &RegistryMode::onChanged);
    connect(client, &QueryApiClient::exchangeFailed, this, &RegistryMode::onExchangeFailed);
    connect(client, &QueryApiClient::statusTextChanged, this, &RegistryMode::setStatus);
    client->start();
}

void RegistryMode::onFallBack()
{
    dropClient();
}

void RegistryMode::onListed(const QueryListing &listing)
{
    if (listing.complete)
        qCInfo(lcDevices).noquote() << "Registry listed" << listing.resources.size() << "of"
                                    << queryResourcePath(listing.type);
    showNodes(state.apply(listing));
}

void RegistryMode::onChanged(QueryResourceType type, const QVector<ResourceChange> &changes)
{
    const QSet<QString> touched = state.apply(type, changes);
    showNodes(touched);
    if (type != QueryResourceType::Senders && type != QueryResourceType::Receivers)
        return;
    for (const QString &nodeId : touched) {
        const QString address = registryNodeAddress(state.resources().nodes.value(nodeId));
        if (!address.isEmpty())
            emit nodeEndpointsChanged(address);
    }
}

void RegistryMode::onExchangeFailed(const QueryExchangeResult &result)
{
    const std::optional<RegistryFailure> failure
        = registryFailureOf(result.error, result.httpStatus, result.timedOut);
    // A 4xx or an unreadable page is this client's or the data's problem, not the registry
    // being down; the client tries again later.
    if (failure)
        browser->reportFailure(*failure, result.errorText);
}

void RegistryMode::dropClient()
{
    if (!client)
        return;
    // The client may be inside one of its own signals: it goes once that has returned, and
    // nothing it still says reaches the lists.
    client->disconnect(this);
    client->deleteLater();
    client = nullptr;
    state.clear();
    pendingNodes.clear();
    pendingKeys.clear();
    pendingTimer->stop();
    lists->clearRegistry();
}

void RegistryMode::showNodes(const QSet<QString> &nodeIds)
{
    for (const QString &nodeId : nodeIds) {
        if (pendingKeys.contains(nodeId))
            continue;
        const QString key = registryNodeName(state.resources().nodes.value(nodeId), nodeId)
            + QLatin1String(" (") + QChar(0) + nodeId;
        pendingKeys.insert(nodeId, key);
        pendingNodes.insert(key, nodeId);
    }
    if (!pendingNodes.isEmpty() && !pendingTimer->isActive())
        pendingTimer->start();
}

void RegistryMode::showPendingNodes()
{
    QList<DeviceLists::RegistryNode> nodes;
    QElapsedTimer building;
    building.start();
    for (auto it = pendingNodes.begin();
         it != pendingNodes.end() && !building.hasExpired(buildMsPerTurn);) {
        const QString nodeId = *it;
        pendingKeys.remove(nodeId);
        it = pendingNodes.erase(it);
        nodes.append(listNode(nodeId, state.entriesOf(nodeId),
                              registryNodeAddress(state.resources().nodes.value(nodeId))));
    }
    lists->setRegistryNodes(nodes);
    if (!pendingNodes.isEmpty())
        pendingTimer->start();
}

void RegistryMode::setStatus(const QString &text)
{
    if (status == text)
        return;
    status = text;
    emit statusTextChanged(status);
}
