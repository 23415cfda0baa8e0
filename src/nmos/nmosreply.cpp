#include "nmos/nmosreply.h"

#include "nmos/directreply.h"
#include "nmos/nmosclient.h"
#include "nmos/nodetls.h"
#include "nmos/redirectrule.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace {
constexpr qint64 readAheadBytes = 512 * 1024;
} // namespace

QByteArray NmosReply::Result::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

NmosReply *NmosReply::get(QNetworkAccessManager *manager, const QUrl &url, qint64 sizeLimit,
                          QObject *parent)
{
    // On a socket of its own, as a PATCH (see DirectReply); the manager owns the reply.
    return new NmosReply(manager, "GET",
                         new DirectReply("GET", request(url), QByteArray(), manager), sizeLimit,
                         parent);
}

NmosReply *NmosReply::getKeptAlive(QNetworkAccessManager *manager, const QUrl &url,
                                   qint64 sizeLimit, QObject *parent)
{
    return new NmosReply(manager, "GET", manager->get(request(url)), sizeLimit, parent);
}

NmosReply *NmosReply::patch(QNetworkAccessManager *manager, const QUrl &url, const QByteArray &json,
                            qint64 sizeLimit, QObject *parent)
{
    return send(manager, "PATCH", url, json, sizeLimit, parent);
}

NmosReply *NmosReply::post(QNetworkAccessManager *manager, const QUrl &url, const QByteArray &json,
                           qint64 sizeLimit, QObject *parent)
{
    return send(manager, "POST", url, json, sizeLimit, parent);
}

NmosReply *NmosReply::send(QNetworkAccessManager *manager, const QByteArray &verb, const QUrl &url,
                           const QByteArray &json, qint64 sizeLimit, QObject *parent)
{
    QNetworkRequest jsonRequest = request(url);
    jsonRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Not through the manager, which would send head and body as two writes (see
    // DirectReply); the manager still owns the reply as it owns its own.
    return new NmosReply(manager, verb, new DirectReply(verb, jsonRequest, json, manager),
                         sizeLimit, parent);
}

QNetworkRequest NmosReply::request(const QUrl &url)
{
    QNetworkRequest request(url);
    // The network layer would inflate a compressed answer in one piece, past any limit.
    request.setRawHeader("Accept-Encoding", "identity");
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setSslConfiguration(NodeTls::configuration());
    return request;
}

NmosReply::NmosReply(QNetworkAccessManager *manager, const QByteArray &verb,
                     QNetworkReply *networkReply, qint64 sizeLimit, QObject *parent)
    : QObject(parent), manager(manager), verb(verb), sizeLimit(sizeLimit),
      timeoutText(noAnswerText(QStringLiteral("the node"), NmosClient::transferTimeoutMs))
{
    static const int resultType = qRegisterMetaType<NmosReply::Result>();
    Q_UNUSED(resultType)

    watch(networkReply);
    transferTimer.setSingleShot(true);
    connect(&transferTimer, &QTimer::timeout, this,
            [this] { stop(QNetworkReply::TimeoutError, timeoutText); });
    transferTimer.start(NmosClient::transferTimeoutMs);

    connectTimer.setSingleShot(true);
    connect(&connectTimer, &QTimer::timeout, this, [this] {
        unreachable = stop(QNetworkReply::TimeoutError,
                           QStringLiteral("No connection to the node within %1")
                               .arg(durationText(connectTimer.interval())));
    });
    slowTimer.setSingleShot(true);
    connect(&slowTimer, &QTimer::timeout, this, [this] {
        slowSeen = true;
        emit slow();
    });
}

void NmosReply::setConnectTimeout(int timeoutMs)
{
    if (qobject_cast<DirectReply *>(reply.data()))
        connectTimer.start(timeoutMs);
}

void NmosReply::setSlowAfter(int timeoutMs)
{
    slowTimer.start(timeoutMs);
}

void NmosReply::watch(QNetworkReply *networkReply)
{
    reply = networkReply;
    // The manager's HTTP thread reads ahead of readyRead without bound: an endless answer
    // filled memory before onReadyRead saw it pass the limit. With a read buffer it stops
    // reading the socket until this thread has taken what it holds.
    reply->setReadBufferSize(std::min(sizeLimit, readAheadBytes));
    connect(reply, &QNetworkReply::metaDataChanged, this, &NmosReply::onMetaDataChanged);
    connect(reply, &QNetworkReply::readyRead, this, &NmosReply::onReadyRead);
    // Kept for the error text only; the errors are never ignored.
    connect(reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError> &errors) { sslErrors = errors; });
    // Queued: the network reply may be deleted here only once its own signal has returned.
    connect(reply, &QNetworkReply::finished, this, &NmosReply::onReplyFinished,
            Qt::QueuedConnection);
    // A manager destroyed with its replies ends the exchange as canceled.
    connect(reply, &QObject::destroyed, this, &NmosReply::onReplyFinished, Qt::QueuedConnection);
    if (auto *direct = qobject_cast<DirectReply *>(networkReply))
        connect(direct, &DirectReply::requestSent, &connectTimer, &QTimer::stop);
}

bool NmosReply::followRedirect()
{
    if (!reply || !manager || ownError != QNetworkReply::NoError
        || reply->error() != QNetworkReply::NoError)
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl target = RedirectRule::next(verb, status, reply->url(), reply->rawHeader("Location"),
                                           redirectsFollowed);
    if (target.isEmpty())
        return false;
    ++redirectsFollowed;
    // The next request goes the way the first went; the transfer timer runs on.
    const bool keptAlive = qobject_cast<DirectReply *>(reply) == nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    body.clear();
    sslErrors.clear();
    watch(keptAlive ? manager->get(request(target))
                    : new DirectReply(verb, request(target), QByteArray(), manager));
    return true;
}

void NmosReply::setTransferTimeout(int timeoutMs, const QString &peer)
{
    timeoutText = noAnswerText(peer, timeoutMs);
    transferTimer.start(timeoutMs);
}

NmosReply::~NmosReply()
{
    if (reply) {
        reply->disconnect(this);
        delete reply;
    }
}

QString NmosReply::sizeText(qint64 bytes)
{
    constexpr qint64 kilobyte = 1024;
    constexpr qint64 megabyte = kilobyte * kilobyte;
    if (bytes % megabyte == 0)
        return QStringLiteral("%1 MB").arg(bytes / megabyte);
    if (bytes % kilobyte == 0)
        return QStringLiteral("%1 KB").arg(bytes / kilobyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString NmosReply::tooLargeText(qint64 sizeLimit)
{
    return QStringLiteral("Answer larger than %1").arg(sizeText(sizeLimit));
}

QString NmosReply::noAnswerText(const QString &peer, int timeoutMs)
{
    return QStringLiteral("No answer from %1 within %2").arg(peer, durationText(timeoutMs));
}

QString NmosReply::durationText(int milliseconds)
{
    return milliseconds % 1000 == 0 ? QStringLiteral("%1 seconds").arg(milliseconds / 1000)
                                    : QStringLiteral("%1 ms").arg(milliseconds);
}

void NmosReply::onMetaDataChanged()
{
    // A declared length over the limit fails before any of the body is read.
    bool known = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && length > sizeLimit)
        stop(QNetworkReply::UnknownContentError, tooLargeText(sizeLimit));
}

void NmosReply::onReadyRead()
{
    body += reply->readAll();
    if (body.size() > sizeLimit)
        stop(QNetworkReply::UnknownContentError, tooLargeText(sizeLimit));
}

bool NmosReply::stop(QNetworkReply::NetworkError cause, const QString &text)
{
    if (!reply || reply->isFinished() || ownError != QNetworkReply::NoError)
        return false;
    ownError = cause;
    ownErrorText = text;
    body.clear();
    reply->abort();
    return true;
}

void NmosReply::onReplyFinished()
{
    if (followRedirect())
        return;
    transferTimer.stop();
    connectTimer.stop();
    slowTimer.stop();
    Result result;
    result.unreachable = unreachable;
    if (reply) {
        // An aborted reply is closed and has nothing more to read.
        if (reply->isOpen())
            body += reply->readAll();
        if (body.size() > sizeLimit && ownError == QNetworkReply::NoError) {
            ownError = QNetworkReply::UnknownContentError;
            ownErrorText = tooLargeText(sizeLimit);
        }
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.headers = reply->rawHeaderPairs();
        result.error = ownError != QNetworkReply::NoError ? ownError : reply->error();
        result.cutShort = ownError != QNetworkReply::NoError;
        if (ownError != QNetworkReply::NoError)
            result.errorText = ownErrorText;
        else if (result.error != QNetworkReply::NoError)
            result.errorText = sslErrors.isEmpty()
                ? reply->errorString()
                : NodeTls::verificationError(reply->url().host(), sslErrors);
        else
            result.errorText.clear();
        if (ownError == QNetworkReply::NoError)
            result.body = body;
        reply->disconnect(this);
        delete reply;
    }
    body.clear();

    QPointer<NmosReply> self(this);
    emit finished(result);
    if (self)
        delete this;
}
