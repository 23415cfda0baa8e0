#include "nmos/nmosclient.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/nmosreply.h"
#include "nmos/nodeapiversion.h"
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
    NmosReply::Result result;
    QEventLoop loop;
    QObject::connect(reply, &NmosReply::finished, &loop,
                     [&result, &loop](const NmosReply::Result &finished) {
                         result = finished;
                         loop.quit();
                     });
    QPointer<NmosReply> pending(reply);
    loop.exec(QEventLoop::AllEvents);
    delete pending;
    return result;
}

// The body of a GET's answer, as blockingGet tells it.
QByteArray bodyOf(const NmosReply::Result &result, int *httpStatus, QString *errorText)
{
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
    if (!manager)
        manager = new QNetworkAccessManager(this);
    return manager;
}

int NmosClient::currentRequestDepth()
{
    return requestDepth;
}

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
    if (httpStatus)
        *httpStatus = result.httpStatus;
    return result.ok();
}

NmosReply::Result NmosClient::blockingPost(QNetworkAccessManager *manager, const QUrl &url,
                                           const QByteArray &json)
{
    NmosReply::Result refused;
    if (!depthAllows(&refused.errorText))
        return refused;
    DepthGuard depth;
    return waitFor(NmosReply::post(manager, url, json, NmosReply::documentLimit));
}

NmosClient::ListCache::ListCache(NmosClient &client) : client(client)
{
    ++client.listCacheScopes;
}

NmosClient::ListCache::~ListCache()
{
    if (--client.listCacheScopes != 0)
        return;
    for (const Prefetch &entry : qAsConst(client.prefetched))
        delete entry.reply;
    client.prefetched.clear();
    client.versionsAsked.clear();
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
    QtConcurrent::run([lists = std::exchange(client.cachedLists, {})]() mutable { lists.clear(); });
}

QJsonArray NmosClient::getJsonArray(const QUrl &url, QString *errorText)
{
    const auto cached = cachedLists.constFind(url);
    CachedList answer;
    if (cached != cachedLists.constEnd()) {
        answer = *cached;
    } else {
        answer = fetchJsonArray(url);
        if (listCacheScopes > 0)
            cachedLists.insert(url, answer);
    }
    if (errorText && !answer.errorText.isEmpty())
        *errorText = answer.errorText;
    return answer.array;
}

void NmosClient::prefetch(const QUrl &url, qint64 sizeLimit)
{
    if (listCacheScopes == 0 || cachedLists.contains(url) || prefetched.contains(url))
        return;
    NmosReply *reply = NmosReply::get(networkManager(), url, sizeLimit);
    prefetched.insert(url, {reply, std::nullopt});
    connect(reply, &NmosReply::finished, this, [this, url](const NmosReply::Result &result) {
        const auto found = prefetched.find(url);
        if (found != prefetched.end())
            found->result = result;
    });
}

QByteArray NmosClient::commandGet(const QUrl &url, qint64 sizeLimit, int *httpStatus,
                                  QString *errorText)
{
    if (!prefetched.contains(url))
        return blockingGet(networkManager(), url, httpStatus, errorText, sizeLimit);
    const Prefetch entry = prefetched.take(url);
    if (entry.result)
        return bodyOf(*entry.result, httpStatus, errorText);
    if (!depthAllows(errorText)) {
        delete entry.reply;
        return {};
    }
    DepthGuard depth;
    // A reply gone without an answer was canceled.
    const NmosReply::Result result = entry.reply ? waitFor(entry.reply) : NmosReply::Result();
    return bodyOf(result, httpStatus, errorText);
}

NmosClient::CachedList NmosClient::fetchJsonArray(const QUrl &url)
{
    int status = 0;
    QString error;
    const QByteArray body = commandGet(url, NmosReply::listLimit, &status, &error);
    if (status / 100 != 2) {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << error;
        return {{}, error.isEmpty() ? httpFailureText(status, body) : error, false, {}};
    }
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
    DepthGuard depth;
    QFutureWatcher<CachedList> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([body, url] {
        CachedList answer;
        answer.array = jsonArrayOf(body, &answer.errorText);
        answer.resources = checkedResources(answer.array, url, true);
        answer.checked = true;
        return answer;
    }));
    loop.exec(QEventLoop::AllEvents);
    return watcher.result();
}

bool NmosClient::learnVersion(const QString &address, QString *errorText)
{
    if (!depthAllows(nullptr))
        return false;
    DepthGuard depth;
    const NmosReply::Result result = waitFor(NmosReply::get(
        networkManager(), NmosApi::nodeVersionsUrl(address), NmosReply::documentLimit));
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
    NodeApiVersion::learn(address, version);
    return true;
}

QUrl NmosClient::listUrl(const QString &address, QLatin1String list)
{
    if (!NodeApiVersion::isKnown(address) && !versionsAsked.contains(address)) {
        if (listCacheScopes > 0)
            versionsAsked.insert(address);
        learnVersion(address);
    }
    return NmosApi::nodeUrl(address, list);
}

bool NmosClient::hasSenders(const QString &host, QString *errorText)
{
    if (!registryNodeAt(host).isEmpty())
        return registryHasEndpoints(host, true);
    return (NodeApiVersion::isKnown(host) || learnVersion(host, errorText))
        && !getJsonArray(NmosApi::nodeUrl(host, QLatin1String("/senders/")), errorText).isEmpty();
}

bool NmosClient::hasReceivers(const QString &host, QString *errorText)
{
    if (!registryNodeAt(host).isEmpty())
        return registryHasEndpoints(host, false);
    return (NodeApiVersion::isKnown(host) || learnVersion(host, errorText))
        && !getJsonArray(NmosApi::nodeUrl(host, QLatin1String("/receivers/")), errorText).isEmpty();
}
