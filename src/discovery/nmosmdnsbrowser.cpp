/*
 * Turns mDNS announcements of NMOS nodes into fetches of their self documents, reported through
 * signals. An announced service is stored under its folded name and attached to its host, whose
 * single resolver serves all services there. Once an address and a usable version are known, the
 * node waits at its endpoint; endpoints take turns by source, and startFetches() opens requests
 * within the limits. A finished fetch gives its place back, and after a failure the node tries
 * another address. Unreachable addresses are held back for a while. stop() drops nodes and
 * resolvers but lets open fetches finish.
 */
#include "discovery/nmosmdnsbrowser.h"

#include "discovery/mdnsserver.h"
#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/dns.h"
#include "mdns/resolver.h"
#include "mdns/service.h"
#include "nmos/nodeapiversion.h"

#include <QJsonParseError>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDiscovery, "patchdeck.discovery")

namespace {
const QByteArray nodeServiceType = "_nmos-node._tcp.local.";
// A host has a few addresses; more are a flood, and the oldest go.
constexpr int maximumAddressesPerHost = 16;

QString utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// Routable IPv4 first, then IPv6, link-local IPv6 (needing a scope) last.
int preference(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return 0;
    return address.isLinkLocal() ? 2 : 1;
}
} // namespace

NMOSMdnsBrowser::NMOSMdnsBrowser(QObject *parent) : NMOSMdnsBrowser(applicationMdnsServer(), parent)
{
}

NMOSMdnsBrowser::NMOSMdnsBrowser(QMdnsEngine::AbstractServer *server, QObject *parent)
    : QObject(parent), server(server)
{
    connect(&unreachableTimer, &QMdnsEngine::Timer::timeout, this,
            &NMOSMdnsBrowser::forgetUnreachable);
}

NMOSMdnsBrowser::~NMOSMdnsBrowser()
{
    // Returns at once when browsing has already stopped; fetches from before may still be open
    // then, so they are deleted separately.
    stop();
    // Fetches under way go first: one finishing would report to a half-destroyed object.
    qDeleteAll(findChildren<NmosReply *>(QString(), Qt::FindDirectChildrenOnly));
}

void NMOSMdnsBrowser::start()
{
    if (running || !server)
        return;
    cache = std::make_unique<QMdnsEngine::Cache>();
    browser = std::make_unique<QMdnsEngine::Browser>(server, nodeServiceType, cache.get(), this);
    connect(browser.get(), &QMdnsEngine::Browser::serviceAdded, this,
            &NMOSMdnsBrowser::onServiceAdded);
    connect(browser.get(), &QMdnsEngine::Browser::serviceUpdated, this,
            &NMOSMdnsBrowser::onServiceUpdated);
    connect(browser.get(), &QMdnsEngine::Browser::serviceRemoved, this,
            &NMOSMdnsBrowser::onServiceRemoved);
    running = true;
    qCInfo(lcDiscovery).noquote() << "Browsing for" << utf8(nodeServiceType);
}

void NMOSMdnsBrowser::stop()
{
    if (!running)
        return;
    // Resolvers use the cache below, so none may outlive it. Fetches under way finish.
    for (const Host &host : qAsConst(hosts))
        delete host.resolver;
    // The fetch counters are not reset with the rest: open fetches still end in onFetched(), which
    // counts them down. It then finds no node and no waiting endpoint, so nothing new starts.
    hosts.clear();
    nodes.clear();
    waiting.clear();
    sourceOf.clear();
    turns.clear();
    sources.clear();
    hasTurn.clear();
    unreachableUntil.clear();
    unreachableOrder.clear();
    held.clear();
    unreachableTimer.stop();
    browser.reset();
    cache.reset();
    running = false;
}

void NMOSMdnsBrowser::onServiceAdded(QMdnsEngine::Service svc)
{
    onServiceUpdated(svc);
}

void NMOSMdnsBrowser::onServiceUpdated(QMdnsEngine::Service svc)
{
    QMap<QString, QString> txt;
    const QMap<QByteArray, QByteArray> attributes = svc.attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        txt.insert(utf8(it.key()), utf8(it.value()));
    // Emitted before the fetch is queued, so listeners hear of the node before an error or a
    // document for this announcement.
    emit nodeDiscovered(utf8(svc.name()), utf8(svc.hostname()), svc.port(), txt);
    resolveAndFetch(svc);
}

void NMOSMdnsBrowser::onServiceRemoved(QMdnsEngine::Service svc)
{
    // A fetch under way still reports its result.
    const QByteArray key = QMdnsEngine::foldName(svc.name());
    if (nodes.contains(key)) {
        detach(key);
        nodes.remove(key);
    }
    emit nodeRemoved(utf8(svc.name()));
}

void NMOSMdnsBrowser::resolveAndFetch(const QMdnsEngine::Service &svc)
{
    // Names are folded for use as keys, so spellings that fold alike share one entry; the signals
    // carry the name as announced.
    const QByteArray key = QMdnsEngine::foldName(svc.name());
    Node &node = nodes[key];
    const QMap<QByteArray, QByteArray> attributes = svc.attributes();
    node.service = svc;
    node.protocol = attributes.contains("api_proto") ? utf8(attributes.value("api_proto"))
                                                     : QStringLiteral("http");
    const bool hasApiVer = attributes.contains("api_ver");
    const QString apiVer = utf8(attributes.value("api_ver"));
    node.version = pickApiVersion(apiVer, hasApiVer);
    // A new announcement is a fresh start: addresses that failed before may be tried again, and a
    // node already reported is fetched once more.
    node.tried.clear();
    node.reported = false;
    // A fetch for the previous data still reports its own result, and this event fetches again.
    node.fetch.clear();
    const QByteArray host = QMdnsEngine::foldName(svc.hostname());
    // Without a change of host the attachment stays, and with it the resolver and the addresses
    // already found.
    if (node.host != host) {
        detach(key);
        attach(key, svc.hostname());
    }
    // The node stays attached to its host, but enqueue() turns it away for as long as its version
    // is empty.
    if (node.version.isEmpty()) {
        qCWarning(lcDiscovery).noquote()
            << "Not fetched:" << utf8(svc.name()) << "offers api_ver" << apiVer << "and none of"
            << NodeApiVersion::spoken().join(QLatin1Char(','));
        return;
    }
    enqueue(key);
}

void NMOSMdnsBrowser::attach(const QByteArray &key, const QByteArray &hostname)
{
    const QByteArray hostKey = QMdnsEngine::foldName(hostname);
    nodes[key].host = hostKey;
    Host &host = hosts[hostKey];
    host.services.insert(key);
    // A second service on the same host joins the existing resolver and can use the addresses
    // known so far.
    if (host.resolver)
        return;
    host.resolver = new QMdnsEngine::Resolver(server, hostname, cache.get(), this);
    connect(host.resolver, &QMdnsEngine::Resolver::resolved, this,
            [this, hostKey](const QHostAddress &address) { onResolved(hostKey, address); });
}

void NMOSMdnsBrowser::detach(const QByteArray &key)
{
    const QByteArray hostKey = nodes.value(key).host;
    const auto host = hosts.find(hostKey);
    if (host == hosts.end())
        return;
    host->services.remove(key);
    // The last service to leave takes the host with it, including its address list; a later
    // attach() starts resolving again.
    if (host->services.isEmpty()) {
        // It may be reporting right now.
        host->resolver->disconnect(this);
        host->resolver->deleteLater();
        hosts.erase(host);
    }
}

void NMOSMdnsBrowser::onResolved(const QByteArray &hostKey, const QHostAddress &address)
{
    const auto host = hosts.find(hostKey);
    if (host == hosts.end() || host->addresses.contains(address))
        return;
    // Finds the first address of a less preferred kind, so equals keep their order of arrival.
    // With one IPv4 and one link-local IPv6 address known, a new global IPv6 address goes between
    // them.
    const auto after = std::find_if(
        host->addresses.begin(), host->addresses.end(),
        [&](const QHostAddress &known) { return preference(known) > preference(address); });
    host->addresses.insert(after, address);
    if (host->addresses.size() > maximumAddressesPerHost)
        host->addresses.removeLast();
    // Works on a copy, as a fetch started or refused by enqueue() can emit signals whose handlers
    // change the hosts. A node whose known addresses all failed gets another chance here.
    const QSet<QByteArray> services = host->services;
    for (const QByteArray &key : services)
        enqueue(key);
}

void NMOSMdnsBrowser::onSlow()
{
    // A slow fetch gives up its prompt place but still counts as open, so slow nodes don't hold up
    // the others until the limit on open fetches is reached.
    --promptFetches;
    startFetches();
}

QByteArray NMOSMdnsBrowser::endpointOf(const Node &node)
{
    // Host and port together, as in "cam.local.:80": services sharing both share one waiting line
    // and one limit on running fetches.
    return node.host + ':' + QByteArray::number(node.service.port());
}

QByteArray NMOSMdnsBrowser::addressKey(const QHostAddress &address, quint16 port)
{
    return address.toString().toLatin1() + ' ' + QByteArray::number(port);
}

void NMOSMdnsBrowser::enqueue(const QByteArray &key)
{
    const auto node = nodes.find(key);
    // Nodes that are done, being fetched or without a usable version don't wait. This lets callers
    // offer a node whenever something about it changes.
    if (node == nodes.end() || node->reported || node->fetch || node->version.isEmpty())
        return;
    const QByteArray endpoint = endpointOf(*node);
    // Already in this line, so a second address arriving meanwhile doesn't queue the node twice.
    // If the port or host has changed, the node joins the new line and its old entry goes stale.
    if (node->waitingAt == endpoint)
        return;
    node->waitingAt = endpoint;
    auto line = waiting.find(endpoint);
    if (line == waiting.end()) {
        line = waiting.insert(endpoint, {});
        // The node that opens the line decides which source it is counted under; later ones don't
        // change that.
        sourceOf.insert(endpoint, node->service.source());
    }
    line->enqueue(key);
    offerTurn(endpoint);
    startFetches();
}

void NMOSMdnsBrowser::offerTurn(const QByteArray &endpoint)
{
    // An endpoint has at most one turn pending, and none while its running fetches are at the
    // limit. onFetched() therefore lowers the count before it calls this.
    if (waiting.contains(endpoint) && !hasTurn.contains(endpoint)
        && runningAt.value(endpoint) < MaximumFetchesPerEndpoint) {
        hasTurn.insert(endpoint);
        const QHostAddress source = sourceOf.value(endpoint);
        QQueue<QByteArray> &line = turns[source];
        // A source is queued exactly while its line of endpoints has entries; queueing it again
        // would give it extra turns.
        if (line.isEmpty())
            sources.enqueue(source);
        line.enqueue(endpoint);
    }
}

void NMOSMdnsBrowser::startFetches()
{
    while (promptFetches < MaximumConcurrentFetches && openFetches < MaximumOpenFetches
           && !sources.isEmpty()) {
        // Sources are served in rotation. If source A has endpoints a1, a2 and a3 and source B has
        // b1, the order is a1, b1, a2, a3, so one source with many services can't keep the others
        // waiting.
        const QHostAddress source = sources.dequeue();
        const auto line = turns.find(source);
        const QByteArray endpoint = line->dequeue();
        if (line->isEmpty())
            turns.erase(line);
        else
            sources.enqueue(source);
        // Cleared before the fetch, or the offerTurn() at the end of the round would find a turn
        // still pending and give no new one.
        hasTurn.remove(endpoint);
        // Looked up afresh each time: the signals of a refused fetch may change the lines.
        while (waiting.contains(endpoint) && !waiting[endpoint].isEmpty()) {
            const QByteArray key = waiting[endpoint].dequeue();
            const auto node = nodes.find(key);
            // Entries left behind by an update or removal are skipped.
            if (node == nodes.end() || node->waitingAt != endpoint)
                continue;
            node->waitingAt.clear();
            if (!node->reported && !node->fetch) {
                startFetch(key, *node);
                // One turn opens at most one fetch. If the node was refused or has no address to
                // try, the next one in the line is taken instead.
                if (node->fetch)
                    break;
            }
        }
        if (waiting.value(endpoint).isEmpty()) {
            waiting.remove(endpoint);
            sourceOf.remove(endpoint);
        }
        // If nodes still wait and the limit allows it, the endpoint goes to the back of its
        // source's line.
        offerTurn(endpoint);
    }
}

void NMOSMdnsBrowser::startFetch(const QByteArray &key, Node &node)
{
    const QList<QHostAddress> addresses = hosts.value(node.host).addresses;
    const quint16 port = node.service.port();
    // The list is in order of preference, so the first match is the best address that is neither
    // tried nor held back.
    const auto untried = std::find_if(addresses.begin(), addresses.end(), [&](const auto &address) {
        return !node.tried.contains(address)
            && !unreachableUntil.contains(addressKey(address, port));
    });
    // With no address resolved yet, both searches come up empty and the node just leaves the line;
    // onResolved() queues it again.
    if (untried == addresses.end()) {
        // An address that accepted no connection lately gets the service once its time is up.
        const auto unreachable
            = std::find_if(addresses.begin(), addresses.end(),
                           [&](const auto &address) { return !node.tried.contains(address); });
        if (unreachable != addresses.end()) {
            const QByteArray address = addressKey(*unreachable, port);
            if (node.heldFor != address)
                qCDebug(lcDiscovery).noquote()
                    << "Not fetched for now:" << utf8(node.service.name()) << "at"
                    << unreachable->toString() << "port" << port << "accepted no connection lately";
            node.heldFor = address;
            // Remembered under the address, so that releaseUnreachable() can queue the node again
            // when the hold ends.
            held[address].insert(key);
        }
        return;
    }
    node.heldFor.clear();
    // Noted before the request is made, so a failure moves on to the next address rather than
    // repeating this one.
    node.tried.append(*untried);
    const QUrl url = selfUrl(node.protocol, *untried, node.service.port(), node.version);
    const QString serviceName = utf8(node.service.name());

    // "api_proto" comes from the network: it may choose the transport, never a local file
    // or another kind of resource.
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // Another address would give the same scheme, so the node counts as done until its next
        // announcement.
        node.reported = true;
        const QString error
            = QStringLiteral("Not fetched: api_proto \"%1\" is neither http nor https").arg(scheme);
        emit nodeError(serviceName, url, error);
        qCWarning(lcDiscovery).noquote() << "GET" << url.toString() << "failed:" << error;
        return;
    }

    const QByteArray endpoint = endpointOf(node);
    // On a connection of its own that is closed after the answer, so that no descriptor stays
    // open per node; https with the plant's CA bundle, as every request to a node.
    NmosReply *fetch = NmosReply::get(nullptr, url, NmosReply::documentLimit, this);
    fetch->setConnectTimeout(ConnectTimeoutMs);
    fetch->setSlowAfter(SlowAfterMs);
    node.fetch = fetch;
    // Three counts go up together: fetches not yet slow, all open ones, and those at this
    // endpoint. onFetched() takes them back.
    ++promptFetches;
    ++openFetches;
    ++runningAt[endpoint];
    connect(fetch, &NmosReply::slow, this, &NMOSMdnsBrowser::onSlow);
    // The endpoint is captured as it is now, since the node may move to another host or port, or
    // be removed, before the answer comes.
    connect(fetch, &NmosReply::finished, this,
            [this, fetch, url, key, endpoint, serviceName](const NmosReply::Result &result) {
                onFetched(fetch, result, url, key, endpoint, serviceName);
            });
}

void NMOSMdnsBrowser::onFetched(NmosReply *fetch, const NmosReply::Result &result, const QUrl &url,
                                const QByteArray &key, const QByteArray &endpoint,
                                const QString &serviceName)
{
    // A slow fetch already gave its prompt place back in onSlow(); counting it down again would
    // let too many fetches start.
    if (!fetch->isSlow())
        --promptFetches;
    --openFetches;
    if (--runningAt[endpoint] <= 0)
        runningAt.remove(endpoint);
    offerTurn(endpoint);
    const auto node = nodes.find(key);
    // After an update or removal the node no longer refers to this fetch. Its result is still
    // emitted, but must not change the node's state.
    const bool current = node != nodes.end() && node->fetch == fetch;
    if (current)
        node->fetch.clear();
    // Built from the URL that was requested, as the node may have a different port by now.
    if (result.unreachable)
        markUnreachable(addressKey(QHostAddress(url.host()), quint16(url.port())));
    if (!result.ok()) {
        emit nodeError(serviceName, url, result.errorText);
        qCWarning(lcDiscovery).noquote()
            << "GET" << url.toString() << "failed:" << result.errorText;
        // Another address of the host may answer.
        if (current)
            enqueue(key);
    } else {
        // An answer that isn't JSON also counts as reported, so no other address is tried;
        // listeners get an empty document.
        if (current)
            node->reported = true;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(result.body, &parseError);
        if (parseError.error == QJsonParseError::NoError && !document.isNull()) {
            emit nodeSelfReady(serviceName, url, document);
            qCInfo(lcDiscovery).noquote() << "OK" << url.toString();
        } else {
            emit nodeSelfReady(serviceName, url, QJsonDocument());
            qCInfo(lcDiscovery).noquote() << "OK (non-JSON)" << url.toString();
        }
    }
    startFetches();
}

void NMOSMdnsBrowser::markUnreachable(const QByteArray &address)
{
    // A second failure at the same address does not extend the hold.
    if (unreachableUntil.contains(address))
        return;
    // When full, the oldest entry is released early, and the nodes held for it may try again.
    if (unreachableUntil.size() >= MaximumUnreachable)
        releaseUnreachable(unreachableOrder.dequeue());
    unreachableUntil.insert(address, QMdnsEngine::Timer::now() + UnreachableHoldMs);
    unreachableOrder.enqueue(address);
    if (!unreachableTimer.isActive())
        unreachableTimer.start(UnreachableHoldMs);
}

void NMOSMdnsBrowser::forgetUnreachable()
{
    const qint64 now = QMdnsEngine::Timer::now();
    // The hold has a fixed length, so entries expire in the order they were queued and checking
    // the head is enough. The timer is then set for the next one due.
    while (!unreachableOrder.isEmpty() && unreachableUntil.value(unreachableOrder.head()) <= now)
        releaseUnreachable(unreachableOrder.dequeue());
    if (!unreachableOrder.isEmpty())
        unreachableTimer.start(unreachableUntil.value(unreachableOrder.head()) - now);
}

void NMOSMdnsBrowser::releaseUnreachable(const QByteArray &address)
{
    // Removed before the nodes are queued, or startFetch() would find the address still held back
    // and hold them again.
    unreachableUntil.remove(address);
    const QSet<QByteArray> keys = held.take(address);
    for (const QByteArray &key : keys) {
        const auto node = nodes.find(key);
        // A node may since have been removed, updated or fetched at another address; only one
        // still held for this address is queued.
        if (node != nodes.end() && node->heldFor == address) {
            node->heldFor.clear();
            enqueue(key);
        }
    }
}

// A missing api_ver and an empty one both arrive as empty text, so the flag tells them apart. An
// empty result means the node is not fetched.
QString NMOSMdnsBrowser::pickApiVersion(const QString &apiVer, bool present)
{
    return NodeApiVersion::ofApiVer(apiVer, present);
}

// For version "v1.3" the path becomes "/x-nmos/node/v1.3/self". The protocol is used as announced;
// startFetch() checks the scheme before requesting.
QUrl NMOSMdnsBrowser::selfUrl(const QString &protocol, const QHostAddress &address, quint16 port,
                              const QString &version)
{
    QUrl url;
    url.setScheme(protocol);
    url.setHost(address.toString());
    url.setPort(port);
    url.setPath(QStringLiteral("/x-nmos/node/%1/self").arg(version));
    return url;
}
