#include "nmos/nmosclient.h"

#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/nmosreply.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcNmos, "patchdeck.nmos")

namespace {

// Blocking exchanges in progress, GET and PATCH together, over all clients. GUI thread only.
int requestDepth = 0;

const QString depthExceededText = QStringLiteral("Reentrant call depth exceeded");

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

} // namespace

NmosClient::NmosClient(QObject *parent)
    : QObject(parent), networkManager(new QNetworkAccessManager(this))
{
}

int NmosClient::currentRequestDepth()
{
    return requestDepth;
}

QByteArray NmosClient::blockingGet(QNetworkAccessManager *manager, const QString &url,
                                   int *httpStatus, QString *errorText, qint64 sizeLimit)
{
    if (requestDepth >= maxRequestDepth) {
        if (errorText)
            *errorText = depthExceededText;
        return {};
    }
    DepthGuard depth;

    const NmosReply::Result result
        = waitFor(NmosReply::get(manager, QUrl::fromUserInput(normalizeUrl(url)), sizeLimit));
    if (!result.ok()) {
        if (errorText)
            *errorText = result.errorText;
        return {};
    }
    if (httpStatus)
        *httpStatus = result.httpStatus;
    return result.body;
}

bool NmosClient::blockingPatch(QNetworkAccessManager *manager, const QUrl &url,
                               const QJsonObject &body, int *httpStatus, QString *errorText)
{
    if (requestDepth >= maxRequestDepth) {
        if (errorText)
            *errorText = depthExceededText;
        return false;
    }
    DepthGuard depth;

    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const NmosReply::Result result
        = waitFor(NmosReply::patch(manager, url, json, NmosReply::documentLimit));
    if (!result.ok() && errorText)
        *errorText = result.errorText;
    if (httpStatus)
        *httpStatus = result.httpStatus;
    return result.ok();
}

QString NmosClient::normalizeUrl(const QString &url)
{
    const int schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return url;
    const QString scheme = url.left(schemeEnd);
    const QString rest = url.mid(schemeEnd + 3);

    int hostEnd = rest.size();
    for (const QChar delimiter : {QChar('/'), QChar('?'), QChar('#')}) {
        const int at = rest.indexOf(delimiter);
        if (at >= 0 && at < hostEnd)
            hostEnd = at;
    }
    const QString host = rest.left(hostEnd);
    const QString tail = rest.mid(hostEnd);
    if (!host.contains(QLatin1String("::")) || host.startsWith(QLatin1Char('[')))
        return url;

    // A zone id holds no ":" (RFC 6874 section 2), so it ends at the next colon, which may
    // start the port; it must not take part in the port test.
    QString address = host;
    QString zone;
    const int percent = host.indexOf(QLatin1Char('%'));
    if (percent >= 0) {
        const int zoneEnd = host.indexOf(QLatin1Char(':'), percent);
        zone = host.mid(percent + 1, zoneEnd < 0 ? -1 : zoneEnd - percent - 1);
        address = host.left(percent) + (zoneEnd < 0 ? QString() : host.mid(zoneEnd));
    }

    // Ambiguous address:port: a trailing group of decimal digits is always the port.
    QString port;
    const int lastColon = address.lastIndexOf(QLatin1Char(':'));
    bool isNumber = false;
    address.mid(lastColon + 1).toInt(&isNumber, 10);
    if (isNumber) {
        port = address.mid(lastColon + 1);
        address.truncate(lastColon);
    }

    // RFC 6874 section 2: the zone goes inside the brackets with its "%" encoded as "%25".
    QString bracketed = QLatin1Char('[') + address;
    if (!zone.isEmpty())
        bracketed += QLatin1String("%25") + zone;
    bracketed += QLatin1Char(']');
    if (!port.isEmpty())
        bracketed += QLatin1Char(':') + port;
    return scheme + QLatin1String("://") + bracketed + tail;
}

QJsonArray NmosClient::getJsonArray(const QString &url)
{
    int status = 0;
    QString error;
    const QByteArray body = blockingGet(networkManager, url, &status, &error);
    if (status / 100 != 2) {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << error;
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return {};
    return document.array();
}

bool NmosClient::hasSenders(const QString &host)
{
    return !getJsonArray(NmosApi::nodeUrl(host, QLatin1String("/senders/"))).isEmpty();
}

bool NmosClient::hasReceivers(const QString &host)
{
    return !getJsonArray(NmosApi::nodeUrl(host, QLatin1String("/receivers/"))).isEmpty();
}
