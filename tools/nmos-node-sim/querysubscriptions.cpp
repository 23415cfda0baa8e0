/*
 * Lets clients subscribe to a resource list over HTTP, then pushes that list and its later changes
 * to their WebSockets. A POST stores a Subscription under a new id and answers with the ws_href to
 * connect to; onNewConnection finds it by that id and sends the first sync grain. From then on the
 * store's changed signal drives onChanged, while zero-delay timers carry on the sync and the
 * storm. Timers and disconnect handlers keep the id and look the subscription up again, because it
 * may be gone by then.
 */
#include "querysubscriptions.h"

#include "apiresponse.h"
#include "registrystore.h"
#include "simlogging.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Many clients may subscribe; each subscription keeps a few sockets at most.
constexpr int maxSubscriptions = 1000;
constexpr int maxSocketsPerSubscription = 8;
// A large list's initial synchronisation goes out as several grains of this many events,
// so that no message outgrows what a client takes.
constexpr int syncEventsPerGrain = 1000;

// The keys are matched as whole strings, leading slash included: "/nodes" is found, "nodes" and
// "/nodes/" are not, and such a request gets a 400.
const QHash<QString, ResourceKind> &kindsByPath()
{
    static const QHash<QString, ResourceKind> kinds {
        {QStringLiteral("/nodes"), ResourceKind::Self},
        {QStringLiteral("/devices"), ResourceKind::Device},
        {QStringLiteral("/sources"), ResourceKind::Source},
        {QStringLiteral("/flows"), ResourceKind::Flow},
        {QStringLiteral("/senders"), ResourceKind::Sender},
        {QStringLiteral("/receivers"), ResourceKind::Receiver}};
    return kinds;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Milliseconds times 1000000 are nanoseconds: 1700000000123 ms becomes "1700000000:123000000". The
// value is not taken from the store's strictly rising sequence, so two grains may carry the same
// time.
QString nowText()
{
    return RegistryStore::timestampText(QDateTime::currentMSecsSinceEpoch() * 1000000);
}

} // namespace

// One source_id is drawn per object and goes into every grain, while flow_id differs by
// subscription. When the store lives in the same thread, changed is delivered directly, so the
// grains are written before the store's update returns.
QuerySubscriptions::QuerySubscriptions(const RegistryStore &store, bool grainStorm, QObject *parent)
    : QObject(parent), store(store),
      server(new QWebSocketServer(QStringLiteral("nmos-node-sim registry"),
                                  QWebSocketServer::NonSecureMode, this)),
      sourceId(newId()), grainStorm(grainStorm)
{
    connect(server, &QWebSocketServer::newConnection, this, &QuerySubscriptions::onNewConnection);
    connect(&store, &RegistryStore::changed, this, &QuerySubscriptions::onChanged);
}

QuerySubscriptions::~QuerySubscriptions() = default;

// No port is passed, so the system picks a free one. It is known only after this succeeds, and
// handle puts it into each ws_href, so listening has to come before the first POST.
bool QuerySubscriptions::listen(const QHostAddress &listenAddress, QString *errorText)
{
    if (server->listen(listenAddress))
        return true;
    *errorText = QStringLiteral("Registry WebSocket server: %1").arg(server->errorString());
    return false;
}

// Subscriptions with persist stay in the table without sockets; the others go with their last
// socket, through onSocketGone.
void QuerySubscriptions::stop()
{
    server->pauseAccepting();
    // An aborted socket leaves its subscription at once, so the walk goes over a copy.
    QList<QWebSocket *> sockets;
    for (const Subscription &subscription : qAsConst(subscriptions))
        sockets += subscription.sockets;
    for (QWebSocket *socket : qAsConst(sockets))
        socket->abort();
}

HttpResponse QuerySubscriptions::handle(const HttpRequest &request, const QStringList &segments,
                                        const QString &host)
{
    // No segment means the collection itself (list or create), one segment names a subscription by
    // id, and more than one is answered with 404 below.
    if (segments.isEmpty()) {
        if (request.method == "GET" || request.method == "HEAD") {
            QJsonArray list;
            for (const Subscription &subscription : qAsConst(subscriptions))
                list.append(subscription.json);
            return ApiResponse::json(list);
        }
        if (request.method != "POST")
            return ApiResponse::methodNotAllowed("GET, HEAD, POST, OPTIONS");

        // A body that is no JSON object yields an empty object here, so its resource_path is
        // empty, matches no kind and ends in the same 400 as a missing field.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString path = body.value(QLatin1String("resource_path")).toString();
        const auto kind = kindsByPath().constFind(path);
        // These fields must be present and of the right type, since an absent value is neither
        // object, bool nor number.
        if (kind == kindsByPath().constEnd() || !body.value(QLatin1String("params")).isObject()
            || !body.value(QLatin1String("persist")).isBool()
            || !body.value(QLatin1String("max_update_rate_ms")).isDouble())
            return ApiResponse::error(400, QStringLiteral("Not a subscription request"));
        // Both are optional: an absent value reads as false and passes.
        if (body.value(QLatin1String("secure")).toBool()
            || body.value(QLatin1String("authorization")).toBool())
            return ApiResponse::error(400, QStringLiteral("Only ws:// without authorization"));
        if (!body.value(QLatin1String("params")).toObject().isEmpty())
            return ApiResponse::error(501, QStringLiteral("Query parameters are not supported"));
        // Tested after the request itself, so a malformed one gets its 400 even when the table is
        // full. With 999 subscriptions one more is taken, with 1000 none.
        if (subscriptions.size() >= maxSubscriptions)
            return ApiResponse::error(503, QStringLiteral("Too many subscriptions"));

        const QString id = newId();
        // This object is the POST's answer, what GET returns later, and where send reads the id
        // and resource_path for its grains, so it has to be stored whole.
        const QJsonObject json {
            {QStringLiteral("id"), id},
            {QStringLiteral("ws_href"),
             QStringLiteral("ws://%1:%2/x-nmos/query/v1.3/subscriptions/%3")
                 .arg(host)
                 .arg(server->serverPort())
                 .arg(id)},
            {QStringLiteral("max_update_rate_ms"), body.value(QLatin1String("max_update_rate_ms"))},
            {QStringLiteral("persist"), body.value(QLatin1String("persist"))},
            {QStringLiteral("secure"), false},
            {QStringLiteral("authorization"), false},
            {QStringLiteral("resource_path"), path},
            {QStringLiteral("params"), QJsonObject()}};
        subscriptions.insert(id, Subscription {json, *kind, {}});
        return ApiResponse::json(json, 201);
    }

    // A const lookup, good for reading only; the removal below goes by id.
    const auto subscription = subscriptions.constFind(segments.first());
    if (segments.size() > 1 || subscription == subscriptions.constEnd())
        return ApiResponse::error(404, QStringLiteral("No such subscription"), segments.first());
    if (request.method == "DELETE") {
        // "The Query API MUST NOT acknowledge HTTP DELETE requests for Subscriptions running
        // in this non-persistent mode, instead issuing an HTTP 403".
        if (!subscription->json.value(QLatin1String("persist")).toBool())
            return ApiResponse::error(403, QStringLiteral("The subscription is not persistent"));
        for (QWebSocket *socket : subscription->sockets)
            socket->close();
        // A disconnect that comes in after this finds no subscription, and onSocketGone then only
        // frees the socket.
        subscriptions.remove(segments.first());
        HttpResponse response;
        response.status = 204;
        return response;
    }
    if (request.method != "GET" && request.method != "HEAD")
        return ApiResponse::methodNotAllowed("GET, HEAD, DELETE, OPTIONS");
    return ApiResponse::json(subscription->json);
}

void QuerySubscriptions::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QWebSocket *socket = server->nextPendingConnection()) {
        // The id is the last part of the path: ".../subscriptions/<id>" gives "<id>". A trailing
        // slash gives an empty id, which matches nothing, and the socket is refused.
        const QString id = socket->requestUrl().path().section(QLatin1Char('/'), -1);
        auto subscription = subscriptions.find(id);
        if (subscription == subscriptions.end()
            || subscription->sockets.size() >= maxSocketsPerSubscription) {
            // An unknown id and a ninth socket on one subscription end the same way. The socket
            // was not added to a list and has no disconnect handler, so it is freed here.
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        // The socket comes as a child of the server; from here on it belongs to this object, and
        // onSocketGone frees it.
        socket->setParent(this);
        // This must come before sendSync, which sends nothing to a socket that is not in the list.
        // It also makes onChanged reach the socket from now on, so no change is lost while the
        // sync is still running.
        subscription->sockets.append(socket);
        connect(socket, &QWebSocket::disconnected, this,
                [this, socket, id] { onSocketGone(socket, id); });

        // The first messages bring the whole list as unchanged resources.
        sendSync(socket, id, store.entries(subscription->kind).keys(), 0);
        // The first sync grain is already written at this point; for a longer list the storm's
        // grains mix with the remaining ones.
        if (grainStorm && subscription->kind == ResourceKind::Receiver)
            storm(socket, id, 1);
    }
}

// ids is the list as it was at connection time and first the index to go on from. With 2500 ids,
// all still held, the calls start at 0, 1000 and 2000 and send 1000, 1000 and 500 events. A
// resource added later is not in ids and reaches the socket as a change.
void QuerySubscriptions::sendSync(QWebSocket *socket, const QString &subscriptionId,
                                  const QStringList &ids, int first)
{
    // Checked at every turn, because the subscription may have been deleted or the socket dropped
    // since the timer was set.
    const auto subscription = subscriptions.constFind(subscriptionId);
    if (subscription == subscriptions.constEnd() || !subscription->sockets.contains(socket))
        return;
    // Written from each resource's own text as it is now; one that left meanwhile is left out
    // (its removal went out as a change).
    const QHash<QString, RegistryStore::Entry> &entries = store.entries(subscription->kind);
    QByteArrayList sync;
    int next = first;
    // The limit counts events, not ids: an id that is gone is skipped and the grain is filled from
    // the ids after it, so next can advance by more than a thousand.
    for (; next < ids.size() && sync.size() < syncEventsPerGrain; ++next) {
        // Equal "pre" and "post" tell the client that the resource is unchanged. The stored
        // compact text is pasted in twice, which spares serialising the JSON again for every
        // socket.
        const auto entry = entries.constFind(ids.at(next));
        if (entry != entries.constEnd())
            sync.append("{\"path\":\"" + entry.key().toUtf8() + "\",\"pre\":" + entry->text
                        + ",\"post\":" + entry->text + '}');
    }
    // A grain holds at least one event (queryapi-subscriptions-websocket.json).
    if (!sync.isEmpty())
        send(socket, *subscription, sync);
    // With exactly 1000 ids next equals the size and no empty turn follows. The socket is the
    // timer's context, so deleting it cancels the call.
    if (next < ids.size())
        QTimer::singleShot(0, socket, [this, socket, subscriptionId, ids, next] {
            sendSync(socket, subscriptionId, ids, next);
        });
}

// Sockets still in their sync get changes too. A sync grain written later carries the state of
// that moment, so it never takes the client back behind a change already sent.
void QuerySubscriptions::onChanged(ResourceKind kind, const QJsonArray &events)
{
    for (const Subscription &subscription : qAsConst(subscriptions)) {
        if (subscription.kind != kind)
            continue;
        for (QWebSocket *socket : subscription.sockets)
            send(socket, subscription, events);
    }
}

void QuerySubscriptions::send(QWebSocket *socket, const Subscription &subscription,
                              const QJsonArray &events)
{
    if (events.isEmpty())
        return;
    QByteArrayList texts;
    for (const QJsonValue &event : events)
        texts.append(QJsonDocument(event.toObject()).toJson(QJsonDocument::Compact));
    send(socket, subscription, texts);
}

// Builds the message by splicing text, so that the events, possibly a thousand whole resources,
// need not be parsed into JSON objects and serialised again.
void QuerySubscriptions::send(QWebSocket *socket, const Subscription &subscription,
                              const QByteArrayList &events)
{
    const QString now = nowText();
    const QJsonObject envelope {
        {QStringLiteral("grain_type"), QStringLiteral("event")},
        {QStringLiteral("source_id"), sourceId},
        {QStringLiteral("flow_id"), subscription.json.value(QLatin1String("id"))},
        {QStringLiteral("origin_timestamp"), now},
        {QStringLiteral("sync_timestamp"), now},
        {QStringLiteral("creation_timestamp"), now},
        {QStringLiteral("rate"),
         QJsonObject {{QStringLiteral("numerator"), 0}, {QStringLiteral("denominator"), 1}}},
        {QStringLiteral("duration"),
         QJsonObject {{QStringLiteral("numerator"), 0}, {QStringLiteral("denominator"), 1}}}};
    const QJsonObject grain {
        {QStringLiteral("type"), QStringLiteral("urn:x-nmos:format:data.event")},
        {QStringLiteral("topic"),
         subscription.json.value(QLatin1String("resource_path")).toString() + QLatin1Char('/')},
        {QStringLiteral("data"), QJsonArray()}};
    // The events go in as text, written once into the message:
    // {...,"grain":{...,"data":[<events>]}}.
    const QByteArray envelopeText = QJsonDocument(envelope).toJson(QJsonDocument::Compact);
    const QByteArray grainText = QJsonDocument(grain).toJson(QJsonDocument::Compact);
    const QByteArray emptyData = "\"data\":[]";
    // Found by search, so the splice does not depend on where the serialiser puts "data" among the
    // grain's keys. The type and topic values do not contain this text.
    const int data = grainText.indexOf(emptyData);
    // An upper bound that avoids growing the buffer: the added punctuation, less the replaced
    // parts, comes to 9 bytes, within the 16, and each event's extra byte covers its comma.
    qsizetype size = envelopeText.size() + grainText.size() + 16;
    for (const QByteArray &event : events)
        size += event.size() + 1;
    QByteArray message;
    message.reserve(int(size));
    // The envelope goes in without its closing brace, so that "grain" becomes its last member; the
    // final '}' closes it again.
    message.append(envelopeText.constData(), envelopeText.size() - 1);
    message += ",\"grain\":";
    message.append(grainText.constData(), data);
    message += "\"data\":[";
    for (const QByteArray &event : events) {
        // Compared by address, so a later event with the same text as the first still gets its
        // comma.
        if (&event != &events.first())
            message += ',';
        message += event;
    }
    message += ']';
    // What follows the empty array in the grain's text, its own closing brace included.
    message.append(grainText.constData() + data + emptyData.size(),
                   grainText.size() - data - emptyData.size());
    message += '}';
    socket->sendTextMessage(QString::fromUtf8(message));
}

// Each call sends at most one grain and sets a timer for the next, until the socket or
// subscription is gone. The store is not changed: only the sent copy has a new version, so with an
// update time of 5:0 the grains say 5:1, 5:2 and so on.
void QuerySubscriptions::storm(QWebSocket *socket, const QString &subscriptionId, qint64 version)
{
    const auto subscription = subscriptions.constFind(subscriptionId);
    if (subscription == subscriptions.constEnd() || !subscription->sockets.contains(socket))
        return;
    // Keys are creation timestamps, so first() is the receiver registered earliest among those
    // still held.
    const QMap<qint64, QString> &order = store.byCreation(ResourceKind::Receiver);
    // Written only while the socket keeps up, so that the storm never piles up here.
    if (!order.isEmpty() && socket->bytesToWrite() < 64 * 1024) {
        // value() returns a copy, which this reference keeps alive to the end of the block.
        const RegistryStore::Entry &entry
            = store.entries(ResourceKind::Receiver).value(order.first());
        QJsonObject post = entry.json;
        post.insert(QStringLiteral("version"),
                    RegistryStore::timestampText(entry.updated + version));
        send(socket, *subscription,
             QJsonArray {QJsonObject {{QStringLiteral("path"), order.first()},
                                      {QStringLiteral("pre"), entry.json},
                                      {QStringLiteral("post"), post}}});
        // Raised only after a grain was sent, so a turn skipped for a full socket or an empty list
        // leaves no gap in the versions.
        ++version;
    }
    QTimer::singleShot(0, socket, [this, socket, subscriptionId, version] {
        storm(socket, subscriptionId, version);
    });
}

void QuerySubscriptions::onSocketGone(QWebSocket *socket, const QString &id)
{
    // This runs inside the socket's own signal, so it must not be deleted on the spot. It comes
    // before the lookup because the socket has to be freed even when its subscription was deleted
    // first.
    socket->deleteLater();
    auto subscription = subscriptions.find(id);
    if (subscription == subscriptions.end())
        return;
    subscription->sockets.removeOne(socket);
    // "The Query API MAY remove any Subscriptions with persist set to false that no longer
    // have WebSocket connections."
    if (subscription->sockets.isEmpty()
        && !subscription->json.value(QLatin1String("persist")).toBool())
        subscriptions.erase(subscription);
}
