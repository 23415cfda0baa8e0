/*
 * Talks HTTP to nodes in calls that block by running a local event loop until the reply finishes,
 * with nested waits counted against one limit. While a ListCache scope is open, its client keeps
 * the lists read, the prefetched answers and the fallback address each node answered at, so that
 * later calls reuse them. A request for a node goes where routed() points and, if that is
 * unreachable, on through the node's fallback addresses. The end of the last scope clears this
 * state and reports the nodes that moved.
 */
#include "nmos/nmosclient.h"

#include "nmos/fallbackroute.h"
#include "nmos/httpfailure.h"
#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/nmosreply.h"
#include "nmos/nodeapiversion.h"
#include "nmos/nodefallbacks.h"
#include "nmos/requesttarget.h"
#include "nmos/resourcelist.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcNmos, "patchdeck.nmos")

namespace {

// Blocking exchanges in progress, GET and PATCH together, over all clients. GUI thread only.
int requestDepth = 0;

const QString depthExceededText = QStringLiteral("Reentrant call depth exceeded");

// False, with the reason, when as many blocking exchanges as allowed already wait: nothing
// more is then sent or waited for.
bool depthAllows(QString *errorText)
{
    if (requestDepth < NmosClient::maxRequestDepth)
        return true;
    if (errorText)
        *errorText = depthExceededText;
    return false;
}

// Counts one blocking wait for as long as the enclosing block runs, whichever return leaves it. It
// can't be copied, because a copied guard would count down without having counted up.
class DepthGuard
{
public:
    DepthGuard() { ++requestDepth; }
    ~DepthGuard() { --requestDepth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;
};

// Runs a local event loop until the exchange has finished. A loop ended from outside (the
// application quitting) abandons the exchange.
NmosReply::Result waitFor(NmosReply *reply)
{
    // Stays as constructed when the loop ends before the reply has finished.
    NmosReply::Result result;
    QEventLoop loop;
    // The loop is the connection's context, so the connection ends with it and the lambda can't
    // write to these locals after the return.
    QObject::connect(reply, &NmosReply::finished, &loop,
                     [&result, &loop](const NmosReply::Result &finished) {
                         result = finished;
                         loop.quit();
                     });
    // Events run by the loop may delete the reply; the pointer is then null and the delete below
    // does nothing.
    QPointer<NmosReply> pending(reply);
    loop.exec(QEventLoop::AllEvents);
    delete pending;
    return result;
}

// The body of a GET's answer, as blockingGet tells it.
QByteArray bodyOf(const NmosReply::Result &result, int *httpStatus, QString *errorText)
{
    // On failure httpStatus is left untouched, so a caller that tests it must set it beforehand,
    // as fetchJsonArray() does with 0.
    if (!result.ok()) {
        if (errorText)
            *errorText = replyFailureText(result);
        return {};
    }
    if (httpStatus)
        *httpStatus = result.httpStatus;
    return result.body;
}

} // namespace

NmosClient::NmosClient(QObject *parent) : QObject(parent) { }

QNetworkAccessManager *NmosClient::networkManager()
{
    // Made on first use and owned by the client as its parent.
    if (!manager)
        manager = new QNetworkAccessManager(this);
    return manager;
}

int NmosClient::currentRequestDepth()
{
    return requestDepth;
}

// Goes straight to the URL: no cached list, prefetched answer or fallback address comes into it.
QByteArray NmosClient::blockingGet(QNetworkAccessManager *manager, const QUrl &url, int *httpStatus,
                                   QString *errorText, qint64 sizeLimit)
{
    if (!depthAllows(errorText))
        return {};
    DepthGuard depth;
    return bodyOf(waitFor(NmosReply::get(manager, url, sizeLimit)), httpStatus, errorText);
}

bool NmosClient::blockingPatch(QNetworkAccessManager *manager, const QUrl &url,
                               const QJsonObject &body, int *httpStatus, QString *errorText)
{
    if (!depthAllows(errorText))
        return false;
    DepthGuard depth;

    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const NmosReply::Result result
        = waitFor(NmosReply::patch(manager, url, json, NmosReply::documentLimit));
    if (!result.ok() && errorText)
        *errorText = replyFailureText(result);
    // Set for a failed exchange too, unlike the status of a GET; a call refused by the depth limit
    // returns before this and leaves it untouched.
    if (httpStatus)
        *httpStatus = result.httpStatus;
    return result.ok();
}

NmosClient::ListCache::ListCache(NmosClient &client) : client(client)
{
    // Scopes nest: hasSenders() may open one inside a command's own, and the shared state lasts
    // until the count is back to zero.
    ++client.listCacheScopes;
}

NmosClient::ListCache::~ListCache()
{
    if (--client.listCacheScopes != 0)
        return;
    // These were prefetched but not used; commandGet() takes out the entries it uses.
    for (const Prefetch &entry : qAsConst(client.prefetched))
        delete entry.reply;
    client.prefetched.clear();
    client.versionsAsked.clear();
    client.answeringAt.clear();
    client.fallbacksUnreachable.clear();
    // The loop below runs over a local list with the member already emptied, so whatever
    // nodeMoved() sets off can't change what is being iterated.
    const QStringList moved = std::exchange(client.movedOrder, {});
    if (client.nodeFallbacks) {
        for (const QString &address : moved)
            client.nodeFallbacks->nodeMoved(address);
    }
    // Freeing a parsed list costs about as much as parsing it (a JSON value is an allocation
    // per object): 100,000 resources would hold the window for a tenth of a second, so long
    // lists are let go on a worker thread. The command's own copies are gone by now.
    const bool anyLong
        = std::any_of(client.cachedLists.cbegin(), client.cachedLists.cend(),
                      [](const CachedList &list) { return list.array.size() > longListSize; });
    if (!anyLong) {
        client.cachedLists.clear();
        return;
    }
    // The exchange empties the member at once, so a scope opened next starts with no lists while
    // the worker still frees the old ones.
    QtConcurrent::run([lists = std::exchange(client.cachedLists, {})]() mutable { lists.clear(); });
}

// With no node named, there are no fallbacks to try for this URL.
QJsonArray NmosClient::getJsonArray(const QUrl &url, QString *errorText)
{
    return listOf(url, {}, errorText);
}

QJsonArray NmosClient::listOf(const QUrl &url, const QString &node, QString *errorText)
{
    const auto cached = cachedLists.constFind(url);
    CachedList answer;
    if (cached != cachedLists.constEnd()) {
        answer = *cached;
    } else {
        // The fetch waits in an event loop whose events may change the cache, so the iterator
        // found above is not used after it.
        answer = fetchJsonArray(url, node);
        // Failures are kept as well: within a scope, a list that could not be read is not asked
        // for again. The key is the URL asked for, even when a fallback answered.
        if (listCacheScopes > 0)
            cachedLists.insert(url, answer);
    }
    if (errorText && !answer.errorText.isEmpty())
        *errorText = answer.errorText;
    return answer.array;
}

void NmosClient::prefetch(const QUrl &url, const QString &node, qint64 sizeLimit)
{
    // Keyed by where it goes: a node that answered at a fallback is asked there.
    const QUrl target = routed(url, node);
    // Nothing is sent without a scope, whose end is what clears unused answers, nor for a list
    // already cached or a target already prefetched.
    if (listCacheScopes == 0 || cachedLists.contains(url) || prefetched.contains(target))
        return;
    // Sent without waiting, so it takes no place in requestDepth; commandGet() collects the answer
    // later.
    NmosReply *reply = send("GET", target, {}, sizeLimit, !fallbacksOf(node).isEmpty());
    prefetched.insert(target, {reply, std::nullopt});
    connect(reply, &NmosReply::finished, this, [this, target](const NmosReply::Result &result) {
        // Looked up anew, because commandGet() may have taken the entry, or the scope's end
        // cleared it, before the reply finished.
        const auto found = prefetched.find(target);
        if (found != prefetched.end())
            found->result = result;
    });
}

QByteArray NmosClient::commandGet(const QUrl &url, const QString &node, qint64 sizeLimit,
                                  int *httpStatus, QString *errorText, QUrl *answeredAt)
{
    const QUrl target = routed(url, node);
    if (!prefetched.contains(target))
        return bodyOf(exchange("GET", url, node, sizeLimit, {}, answeredAt), httpStatus, errorText);
    // Taking the entry out makes a prefetched answer serve one call; a second GET of the same
    // target is sent anew.
    const Prefetch entry = prefetched.take(target);
    if (answeredAt)
        *answeredAt = target;
    // An answer in hand needs no wait and so no room in the depth count. An unreachable one goes
    // on, since trying the fallbacks means waiting.
    if (entry.result && !FallbackRoute::unreachable(*entry.result))
        return bodyOf(*entry.result, httpStatus, errorText);
    if (!depthAllows(errorText)) {
        // The entry has left the container, so the scope's end would no longer find this reply to
        // delete it.
        delete entry.reply;
        return {};
    }
    DepthGuard depth;
    // A reply gone without an answer was canceled.
    NmosReply::Result result = entry.result.value_or(NmosReply::Result());
    // Still under way: wait for the request already sent instead of sending another.
    if (!entry.result && entry.reply)
        result = waitFor(entry.reply);
    return bodyOf(orFallbacks("GET", url, target, node, sizeLimit, {}, result, answeredAt),
                  httpStatus, errorText);
}

NmosReply::Result NmosClient::exchange(const QByteArray &verb, const QUrl &url, const QString &node,
                                       qint64 sizeLimit, const QByteArray &json, QUrl *answeredAt)
{
    NmosReply::Result refused;
    // A refusal is returned as a result with its reason in errorText, and nothing is sent.
    if (!depthAllows(&refused.errorText))
        return refused;
    // Held through orFallbacks() as well: the first try and the fallbacks wait one after another,
    // so together they count as one level.
    DepthGuard depth;
    const QUrl target = routed(url, node);
    if (answeredAt)
        *answeredAt = target;
    const NmosReply::Result result
        = waitFor(send(verb, target, json, sizeLimit, !fallbacksOf(node).isEmpty()));
    return orFallbacks(verb, url, target, node, sizeLimit, json, result, answeredAt);
}

// Returns the first fallback's answer that is not unreachable, or the failure passed in. It waits
// without checking the depth, so the caller must hold a DepthGuard, as exchange() and commandGet()
// do.
NmosReply::Result NmosClient::orFallbacks(const QByteArray &verb, const QUrl &url,
                                          const QUrl &target, const QString &node, qint64 sizeLimit,
                                          const QByteArray &json, NmosReply::Result failed,
                                          QUrl *answeredAt)
{
    // Where the node answered already in this scope, it is not looked for again.
    if (!FallbackRoute::unreachable(failed) || target != url)
        return failed;
    QStringList tried;
    for (const QString &fallback : fallbacksOf(node)) {
        const QUrl at = FallbackRoute::at(url, node, fallback);
        // A fallback that yields no URL for this request is passed over and not named in the
        // error.
        if (at.isEmpty())
            continue;
        // Noted before the skip below, so that the error also names fallbacks that already failed
        // earlier in the scope.
        tried.append(requestTarget(at));
        // Each fallback once per scope.
        if (fallbacksUnreachable.contains(fallback))
            continue;
        const NmosReply::Result answer = waitFor(send(verb, at, json, sizeLimit, true));
        if (!FallbackRoute::unreachable(answer)) {
            if (answeredAt)
                *answeredAt = at;
            answeredAtFallback(node, fallback);
            return answer;
        }
        if (listCacheScopes > 0)
            fallbacksUnreachable.insert(fallback);
    }
    // The first try's failure stays the one reported; the other targets are only added to its
    // text.
    if (!tried.isEmpty())
        failed.errorText += QStringLiteral("; the node's other addresses failed too: %1")
                                .arg(tried.join(QLatin1String(", ")));
    return failed;
}

NmosReply *NmosClient::send(const QByteArray &verb, const QUrl &url, const QByteArray &json,
                            qint64 sizeLimit, bool withFallbacks)
{
    // Any verb other than GET and PATCH goes out as a POST; json is not used for a GET.
    NmosReply *reply = verb == "GET" ? NmosReply::get(networkManager(), url, sizeLimit)
        : verb == "PATCH"            ? NmosReply::patch(networkManager(), url, json, sizeLimit)
                                     : NmosReply::post(networkManager(), url, json, sizeLimit);
    // Without fallbacks the node has the whole transfer timeout to accept.
    if (withFallbacks)
        reply->setConnectTimeout(connectTimeoutMs);
    return reply;
}

QStringList NmosClient::fallbacksOf(const QString &node) const
{
    // An empty list also keeps send() from setting the connect timeout.
    return nodeFallbacks && !node.isEmpty() ? nodeFallbacks->fallbacksOf(node) : QStringList();
}

QUrl NmosClient::routed(const QUrl &url, const QString &node) const
{
    // Finds nothing outside a scope, because answeringAt is filled only while one is open.
    const auto answering = answeringAt.constFind(node);
    if (answering == answeringAt.constEnd())
        return url;
    const QUrl at = FallbackRoute::at(url, node, *answering);
    // If the fallback yields no URL for this request, it goes to the node's own address.
    return at.isEmpty() ? url : at;
}

void NmosClient::answeredAtFallback(const QString &node, const QString &fallback)
{
    qCInfo(lcNmos).noquote() << "Node" << NmosApi::displayAddress(node) << "answered at"
                             << NmosApi::displayAddress(fallback);
    // Without a scope the move is reported at once. Within one, answeringAt steers the node's
    // later requests, and movedOrder holds the report, in the order the fallbacks answered, until
    // the last scope ends.
    if (listCacheScopes == 0) {
        if (nodeFallbacks)
            nodeFallbacks->nodeMoved(fallback);
        return;
    }
    answeringAt.insert(node, fallback);
    movedOrder.append(fallback);
}

bool NmosClient::patchAt(const QUrl &url, const QString &node, const QJsonObject &body,
                         int *httpStatus, QString *errorText, QUrl *answeredAt)
{
    // exchange() checks the depth itself, so a refusal arrives here as a result too, and
    // httpStatus is written even then.
    const NmosReply::Result result
        = exchange("PATCH", url, node, NmosReply::documentLimit,
                   QJsonDocument(body).toJson(QJsonDocument::Compact), answeredAt);
    if (!result.ok() && errorText)
        *errorText = replyFailureText(result);
    if (httpStatus)
        *httpStatus = result.httpStatus;
    return result.ok();
}

NmosClient::CachedList NmosClient::fetchJsonArray(const QUrl &url, const QString &node)
{
    // Stays 0 when the GET fails, as bodyOf() sets it only on success. The test below thus catches
    // a failure too: 0 / 100 is not 2, while 200 / 100 is.
    int status = 0;
    QString error;
    QUrl answeredAt;
    const QByteArray body
        = commandGet(url, node, NmosReply::listLimit, &status, &error, &answeredAt);
    if (status / 100 != 2) {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << error;
        QString failure = error.isEmpty() ? httpFailureText(status, body) : error;
        // The failure is named after the node address; it came from elsewhere.
        if (answeredAt != url)
            failure += QStringLiteral(" (at %1)").arg(requestTarget(answeredAt));
        return {{}, failure, false, {}};
    }
    // At the depth limit a long body is read in place, since the worker needs one more nested
    // wait; the window then stands still, but the list is not lost.
    if (body.size() > readInPlaceBytes && requestDepth < maxRequestDepth)
        return readOnWorker(body, url);
    CachedList answer;
    answer.array = jsonArrayOf(body, &answer.errorText);
    return answer;
}

// A long list (100,000 senders is 17 MB) takes a hundred milliseconds and more to parse, check
// and index: that is done on a worker thread while this wait keeps the window's turns going,
// as the request's own wait did.
NmosClient::CachedList NmosClient::readOnWorker(const QByteArray &body, const QUrl &url)
{
    // Counted like a wait for the network, since commands can start from within this loop too.
    DepthGuard depth;
    QFutureWatcher<CachedList> watcher;
    QEventLoop loop;
    // Connected before setFuture(), so that the end of a very quick job is not missed.
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([body, url] {
        CachedList answer;
        answer.array = jsonArrayOf(body, &answer.errorText);
        answer.resources = checkedResources(answer.array, url, true);
        // Marks that resources is filled, which reading in place does not do.
        answer.checked = true;
        return answer;
    }));
    loop.exec(QEventLoop::AllEvents);
    // result() blocks until the job is done, so a loop ended early still gives the whole list.
    return watcher.result();
}

bool NmosClient::learnVersion(const QString &address, QString *errorText)
{
    // Tested ahead of exchange(), so that a refusal leaves errorText alone and is not logged as a
    // failed connection.
    if (!depthAllows(nullptr))
        return false;
    const NmosReply::Result result
        = exchange("GET", NmosApi::nodeVersionsUrl(address), address, NmosReply::documentLimit);
    // With status 0 there is no listing to read. Any other status goes on to ofListing(), which is
    // given it along with the body.
    if (result.httpStatus == 0) {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << result.errorText;
        if (errorText)
            *errorText = result.errorText;
        return false;
    }
    const QString version = NodeApiVersion::ofListing(result.httpStatus, result.body);
    if (version.isEmpty()) {
        const QString spoken = NodeApiVersion::spoken().join(QLatin1Char(','));
        qCWarning(lcNmos).noquote()
            << "Not usable:" << address << "offers no Node API of" << spoken;
        if (errorText)
            *errorText = QStringLiteral("offers no Node API of %1").arg(spoken);
        return false;
    }
    // Stored under the address asked for, even if a fallback answered, because isKnown() and
    // nodeUrl() look the version up by that address.
    NodeApiVersion::learn(address, version);
    return true;
}

QUrl NmosClient::listUrl(const QString &address, QLatin1String list)
{
    if (!NodeApiVersion::isKnown(address) && !versionsAsked.contains(address)) {
        // Marked before asking, so within a scope a node whose version can't be learned is asked
        // once and not again for each of its lists.
        if (listCacheScopes > 0)
            versionsAsked.insert(address);
        // The outcome is not checked: the URL is built either way, with the version
        // NodeApiVersion::of() gives for the address.
        learnVersion(address);
    }
    return NmosApi::nodeUrl(address, list);
}

bool NmosClient::hasSenders(const QString &host, QString *errorText)
{
    // Where registryNodeAt() names a node for the host, the registry decides; the flag asks for
    // senders when true and for receivers when false.
    if (!registryNodeAt(host).isEmpty())
        return registryHasEndpoints(host, true);
    // One scope: a fallback that answers the versions is asked for the list too.
    const ListCache scope(*this);
    // The version comes first because it is part of the list's URL. An empty list and a failed
    // read both give false, but listOf() sets errorText only for the failure.
    return (NodeApiVersion::isKnown(host) || learnVersion(host, errorText))
        && !listOf(NmosApi::nodeUrl(host, QLatin1String("/senders/")), host, errorText).isEmpty();
}

bool NmosClient::hasReceivers(const QString &host, QString *errorText)
{
    if (!registryNodeAt(host).isEmpty())
        return registryHasEndpoints(host, false);
    // Without a scope answeredAtFallback() keeps nothing for later requests, and the list request
    // would first wait for the unreachable address again.
    const ListCache scope(*this);
    return (NodeApiVersion::isKnown(host) || learnVersion(host, errorText))
        && !listOf(NmosApi::nodeUrl(host, QLatin1String("/receivers/")), host, errorText).isEmpty();
}
