#include "nmos/querysubscription.h"

#include "nmos/grainparser.h"
#include "nmos/nodetls.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QThreadPool>
#include <QTimer>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

namespace {

constexpr qint64 maxSubscriptionBytes = 64 * 1024;
// A registry's start-up sync is the whole plant in grains of a thousand events or so: held
// beyond a few, five lists' queues were the largest part of the window's peak.
constexpr qint64 maxQueuedBytes = 4 * 1024 * 1024;

// One message's tree at a time, whichever list it is of: the five lists' syncs, parsed at
// once, held five trees each several times its message's size.
QThreadPool *grainParsing()
{
    static QThreadPool *const pool = [] {
        static QThreadPool single;
        single.setMaxThreadCount(1);
        return &single;
    }();
    return pool;
}

} // namespace

QuerySubscription::QuerySubscription(QNetworkAccessManager *manager, const QUrl &baseUrl,
                                     QueryResourceType type, int timeoutMs, qint64 maxMessageBytes,
                                     QObject *parent)
    : QObject(parent), manager(manager), baseUrl(baseUrl), type(type), timeoutMs(timeoutMs),
      maxMessageBytes(maxMessageBytes), parser(new QFutureWatcher<GrainParse>(this))
{
    connect(parser, &QFutureWatcherBase::finished, this, &QuerySubscription::onParsed);
    qRegisterMetaType<QueryResourceType>();
    qRegisterMetaType<QVector<ResourceChange>>();
}

void QuerySubscription::start()
{
    QUrl url = baseUrl;
    url.setPath(baseUrl.path() + QStringLiteral("/subscriptions"));
    const QJsonObject body {{QStringLiteral("max_update_rate_ms"), 100},
                            {QStringLiteral("persist"), false},
                            {QStringLiteral("secure"), baseUrl.scheme() == QLatin1String("https")},
                            {QStringLiteral("resource_path"), queryResourcePath(type)},
                            {QStringLiteral("params"), QJsonObject()}};
    NmosReply *reply
        = NmosReply::post(manager, url, QJsonDocument(body).toJson(QJsonDocument::Compact),
                          maxSubscriptionBytes, this);
    reply->setTransferTimeout(timeoutMs, QStringLiteral("the registry"));
    connect(reply, &NmosReply::finished, this, &QuerySubscription::onCreated);
}

void QuerySubscription::onCreated(const NmosReply::Result &result)
{
    const QString path = queryResourcePath(type);
    if (!result.ok() || result.httpStatus / 100 != 2) {
        const QString why = result.httpStatus
            ? QStringLiteral("HTTP status %1").arg(result.httpStatus)
            : result.errorText;
        emit unavailable(QStringLiteral("no subscription to %1 (%2)").arg(path, why));
        return;
    }
    QJsonParseError parseError;
    const QJsonObject subscription = QJsonDocument::fromJson(result.body, &parseError).object();
    const QJsonValue href = subscription.value(QLatin1String("ws_href"));
    if (!href.isString()) {
        emit unavailable(QStringLiteral("the subscription to %1 has no ws_href text").arg(path));
        return;
    }
    const QUrl wsUrl(href.toString(), QUrl::StrictMode);
    // Only a WebSocket is opened, never whatever else the registry names.
    if (!wsUrl.isValid() || wsUrl.host().isEmpty()
        || (wsUrl.scheme() != QLatin1String("ws") && wsUrl.scheme() != QLatin1String("wss"))) {
        emit unavailable(QStringLiteral("the subscription to %1 gave %2, not a ws or wss address")
                             .arg(path, href.toString()));
        return;
    }

    socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Both bounds, as a frame is buffered whole before the message's bound is checked. The
    // socket's read buffer stays unbounded: a frame larger than it never arrives.
    socket->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes));
    openTimer = new QTimer(this);
    openTimer->setSingleShot(true);
    connect(openTimer, &QTimer::timeout, socket, [this] { socket->abort(); });
    connect(socket, &QWebSocket::connected, this, [this] {
        openTimer->stop();
        emit connected();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, &QuerySubscription::onMessage);
    connect(socket, &QWebSocket::disconnected, this, &QuerySubscription::onDisconnected);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &QuerySubscription::onDisconnected);
    // wss is verified as every https request is, against the plant CA bundle too.
    if (wsUrl.scheme() == QLatin1String("wss"))
        socket->setSslConfiguration(NodeTls::configuration());
    openTimer->start(timeoutMs);
    socket->open(wsUrl);
}

void QuerySubscription::onMessage(const QString &message)
{
    if (ended)
        return;
    messages.enqueue(message);
    queuedChars += message.size();
    if (!parsing)
        parseNext();
    // Held as text, at most a few megabytes or one largest message: past that the oldest are
    // parsed and given out now, which also leaves the socket unread meanwhile.
    while (parsing
           && queuedChars * qint64(sizeof(QChar)) > std::min(maxMessageBytes, maxQueuedBytes)) {
        parser->waitForFinished();
        onParsed();
    }
}

void QuerySubscription::parseNext()
{
    QString message = messages.dequeue();
    queuedChars -= message.size();
    parsing = true;
    const QueryResourceType expected = type;
    // The text goes as soon as its UTF-8 copy is made: it is twice that copy's size.
    parser->setFuture(
        QtConcurrent::run(grainParsing(), [message = std::move(message), expected]() mutable {
            return parseGrain(std::exchange(message, QString()).toUtf8(), expected);
        }));
}

void QuerySubscription::onParsed()
{
    // A wait above may have taken this result already (the watcher's own state follows
    // the future's only once its event is delivered).
    if (!parsing || !parser->future().isFinished())
        return;
    parsing = false;
    if (ended)
        return;
    const GrainParse parse = parser->result();
    if (!messages.isEmpty())
        parseNext();
    const QString path = queryResourcePath(type);
    if (!parse.error.isEmpty())
        emit problem(QStringLiteral("The registry sent %1 on %2").arg(parse.error, path));
    else if (parse.skipped)
        emit problem(QStringLiteral("The registry sent %1 unreadable events on %2")
                         .arg(parse.skipped)
                         .arg(path));
    if (!parse.changes.isEmpty())
        emit changed(type, parse.changes);
}

void QuerySubscription::onDisconnected()
{
    if (ended)
        return;
    ended = true;
    openTimer->stop();
    // What was not parsed yet is listed again before the next subscription.
    messages.clear();
    queuedChars = 0;
    // A close, by either side, leaves the socket's error text at "Unknown error".
    if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        emit dropped(
            QStringLiteral("message larger than %1").arg(NmosReply::sizeText(maxMessageBytes)));
    else if (socket->error() == QAbstractSocket::UnknownSocketError)
        emit dropped(QStringLiteral("closed"));
    else
        emit dropped(socket->errorString());
}
