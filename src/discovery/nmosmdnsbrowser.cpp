/*
 * Follows each announced node from multicast DNS to its HTTP self resource. The browser's added
 * and updated signals both lead to onServiceUpdated(), which reports the node and starts a
 * resolver; each address found becomes a URL and a request, whose outcome is signalled. Server,
 * cache and browser exist only between start() and stop(), while the network manager lives as long
 * as the object.
 */
#include "discovery/nmosmdnsbrowser.h"

#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/resolver.h"
#include "mdns/server.h"
#include "mdns/service.h"

#include <QHostAddress>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcDiscovery, "patchdeck.discovery")

namespace {
const QByteArray nodeServiceType = "_nmos-node._tcp.local.";
const QString defaultApiVersion = QStringLiteral("v1.3");

QString utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}
} // namespace

NMOSMdnsBrowser::NMOSMdnsBrowser(QObject *parent) : QObject(parent) { }

NMOSMdnsBrowser::~NMOSMdnsBrowser()
{
    stop();
}

void NMOSMdnsBrowser::start()
{
    if (running)
        return;
    server = std::make_unique<QMdnsEngine::Server>();
    cache = std::make_unique<QMdnsEngine::Cache>();
    // The constructor already sends the first query, so server and cache must exist by now.
    browser
        = std::make_unique<QMdnsEngine::Browser>(server.get(), nodeServiceType, cache.get(), this);
    connect(browser.get(), &QMdnsEngine::Browser::serviceAdded, this,
            &NMOSMdnsBrowser::onServiceAdded);
    connect(browser.get(), &QMdnsEngine::Browser::serviceUpdated, this,
            &NMOSMdnsBrowser::onServiceUpdated);
    connect(browser.get(), &QMdnsEngine::Browser::serviceRemoved, this,
            &NMOSMdnsBrowser::onServiceRemoved);
    running = true;
    qCInfo(lcDiscovery).noquote() << "Browsing for" << utf8(nodeServiceType);
}

// Ends browsing; start() can set it up anew. Requests already sent are left running, so their
// nodeSelfReady or nodeError may still follow.
void NMOSMdnsBrowser::stop()
{
    if (!running)
        return;
    // Resolvers use the server and cache below, so none may outlive them.
    qDeleteAll(findChildren<QMdnsEngine::Resolver *>(QString(), Qt::FindDirectChildrenOnly));
    browser.reset();
    cache.reset();
    server.reset();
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
    // Goes out before an address is known, so listeners hear of a node even if resolving or
    // fetching fails.
    emit nodeDiscovered(utf8(svc.name()), utf8(svc.hostname()), svc.port(), txt);
    resolveAndFetch(svc);
}

void NMOSMdnsBrowser::onServiceRemoved(QMdnsEngine::Service svc)
{
    emit nodeRemoved(utf8(svc.name()));
}

void NMOSMdnsBrowser::resolveAndFetch(const QMdnsEngine::Service &svc)
{
    const QMap<QByteArray, QByteArray> attributes = svc.attributes();
    // The defaults here apply only to a missing key: an empty api_proto stays empty and
    // fetchSelf() refuses it, while an empty api_ver still ends as v1.3 in pickApiVersion().
    const QString protocol = attributes.contains("api_proto") ? utf8(attributes.value("api_proto"))
                                                              : QStringLiteral("http");
    const QString version = pickApiVersion(
        attributes.contains("api_ver") ? utf8(attributes.value("api_ver")) : defaultApiVersion);

    // Parented to this object so that stop() finds and deletes it. The lambda below holds copies,
    // since svc is only a reference and addresses can arrive after the caller has returned.
    auto *resolver = new QMdnsEngine::Resolver(server.get(), svc.hostname(), cache.get(), this);
    connect(resolver, &QMdnsEngine::Resolver::resolved, this,
            [this, protocol, version, svc](const QHostAddress &address) {
                fetchSelf(selfUrl(protocol, address, svc.port(), version), svc);
            });
}

void NMOSMdnsBrowser::fetchSelf(const QUrl &url, const QMdnsEngine::Service &svc)
{
    // "api_proto" comes from the network: it may choose the transport, never a local file
    // or another kind of resource.
    const QString scheme = url.scheme();
    // QUrl keeps schemes in lower case, so "HTTPS" passes too; "ftp" ends in nodeError without a
    // request.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        const QString error
            = QStringLiteral("Not fetched: api_proto \"%1\" is neither http nor https").arg(scheme);
        emit nodeError(utf8(svc.name()), url, error);
        qCWarning(lcDiscovery).noquote() << "GET" << url.toString() << "failed:" << error;
        return;
    }

    QNetworkReply *reply = networkManager.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, svc] {
        const QString serviceName = utf8(svc.name());
        const QByteArray body = reply->readAll();
        if (reply->error() != QNetworkReply::NoError) {
            const QString error = reply->errorString();
            emit nodeError(serviceName, url, error);
            qCWarning(lcDiscovery).noquote() << "GET" << url.toString() << "failed:" << error;
        } else {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
            if (parseError.error == QJsonParseError::NoError && !document.isNull()) {
                emit nodeSelfReady(serviceName, url, document);
                qCInfo(lcDiscovery).noquote() << "OK" << url.toString();
            } else {
                // A reply that is not JSON still counts as an answer: listeners get a null
                // document and have to test for it.
                emit nodeSelfReady(serviceName, url, QJsonDocument());
                qCInfo(lcDiscovery).noquote() << "OK (non-JSON)" << url.toString();
            }
        }
        // The reply is the sender of the running signal, so its deletion has to wait until control
        // is back in the event loop.
        reply->deleteLater();
    });
}

// Chooses the highest version in a comma-separated list by comparing numbers, not text.
// "v1.2,v1.10,v1.3" gives v1.10: minor 10 beats 2, then 3 does not beat 10. An entry that doesn't
// fit the pattern is kept only until one that fits comes along, so "beta,v1.0" gives v1.0, and a
// list without entries gives the default.
QString NMOSMdnsBrowser::pickApiVersion(const QString &apiVer)
{
    static const QRegularExpression pattern(QStringLiteral("^v(\\d+)\\.(\\d+)$"));
    QString best;
    QRegularExpressionMatch bestMatch;
    const QStringList parts = apiVer.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString t = part.trimmed();
        const QRegularExpressionMatch match = pattern.match(t);
        if (best.isEmpty()) {
            best = t;
            bestMatch = match;
        } else if (!match.hasMatch()) {
            continue;
        } else if (!bestMatch.hasMatch()) {
            best = t;
            bestMatch = match;
        } else {
            const int major = match.captured(1).toInt();
            const int minor = match.captured(2).toInt();
            const int bestMajor = bestMatch.captured(1).toInt();
            const int bestMinor = bestMatch.captured(2).toInt();
            if (major > bestMajor || (major == bestMajor && minor > bestMinor)) {
                best = t;
                bestMatch = match;
            }
        }
    }
    return best.isEmpty() ? defaultApiVersion : best;
}

QUrl NMOSMdnsBrowser::selfUrl(const QString &protocol, const QHostAddress &address, quint16 port,
                              const QString &version)
{
    QUrl url;
    url.setScheme(protocol);
    // setHost() also takes a bare IPv6 address and adds the brackets the URL needs.
    url.setHost(address.toString());
    url.setPort(port);
    url.setPath(QStringLiteral("/x-nmos/node/%1/self").arg(version));
    return url;
}
