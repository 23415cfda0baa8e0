/*
 * Plays a registry with two servers: HTTP for the lists and subscriptions, WebSocket for the
 * grains. A subscription's reply points the client to the WebSocket server under the resource path
 * it asked for, and the constructor files the new socket under that same path. sendGrain() finds
 * its receivers there, so a grain sent before the socket is open reaches nobody.
 */
#include "support/fakeregistry.h"

#include <QJsonDocument>
#include <QUuid>
#include <QWebSocket>

FakeRegistry::FakeRegistry(QObject *parent)
    : QObject(parent), http([this](const HttpRequest &request) { return answer(request); }),
      sockets(QStringLiteral("fake registry"), QWebSocketServer::NonSecureMode)
{
    http.listen();
    sockets.listen(QHostAddress::LocalHost);
    connect(&sockets, &QWebSocketServer::newConnection, this, [this] {
        QWebSocket *socket = sockets.nextPendingConnection();
        // Unowned as handed over: parented, it goes with the server.
        socket->setParent(&sockets);
        const QString path = socket->requestUrl().path();
        socketsByPath[path].append(socket);
        connect(socket, &QWebSocket::disconnected, this,
                [this, path, socket] { socketsByPath[path].removeOne(socket); });
    });
}

QUrl FakeRegistry::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/x-nmos/query/v1.3").arg(http.port()));
}

void FakeRegistry::setList(const QString &path, const QJsonArray &resources)
{
    lists.insert(path, resources);
}

void FakeRegistry::sendGrain(const QString &path, const QList<Change> &changes)
{
    QJsonArray data;
    for (const Change &change : changes) {
        // A removed resource has no "post", so its id is then taken from "pre".
        const QJsonObject &either = change.post.isEmpty() ? change.pre : change.post;
        QJsonObject event {{"path", either.value("id")}};
        if (!change.pre.isEmpty())
            event.insert("pre", change.pre);
        if (!change.post.isEmpty())
            event.insert("post", change.post);
        data.append(event);
    }
    const QJsonObject grain {{"grain_type", "event"},
                             {"grain",
                              QJsonObject {{"type", "urn:x-nmos:format:data.event"},
                                           {"topic", path + QLatin1Char('/')},
                                           {"data", data}}}};
    const QString message = QString::fromUtf8(QJsonDocument(grain).toJson());
    for (QWebSocket *socket : socketsByPath.value(path))
        socket->sendTextMessage(message);
}

void FakeRegistry::closeSockets()
{
    // Works on a copy, because a closing socket's disconnected signal removes it from
    // socketsByPath, possibly while these loops are still running.
    const QHash<QString, QList<QWebSocket *>> open = socketsByPath;
    for (const QList<QWebSocket *> &list : open) {
        for (QWebSocket *socket : list)
            socket->close();
    }
}

int FakeRegistry::openSockets(const QString &path) const
{
    return socketsByPath.value(path).size();
}

HttpResponse FakeRegistry::answer(const HttpRequest &request)
{
    // Counted before the failure check, so requests refused by failWith() count as well.
    ++answers;
    if (failureStatus != 0)
        return HttpResponse::text({}, failureStatus);
    const QString root = baseUrl().path();
    // Cuts off the base path: "/x-nmos/query/v1.3/nodes" becomes "/nodes", the form in which
    // setList() stores its keys.
    const QString path = QString::fromUtf8(request.path()).mid(root.size());
    if (request.method == "POST" && path == QLatin1String("/subscriptions")) {
        QJsonObject subscription = QJsonDocument::fromJson(request.body).object();
        const QString resourcePath = subscription.value("resource_path").toString();
        subscription.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
        subscription.insert(
            "ws_href",
            QStringLiteral("ws://127.0.0.1:%1%2").arg(sockets.serverPort()).arg(resourcePath));
        return HttpResponse::json(QJsonDocument(subscription).toJson(), 201);
    }
    if (request.method == "GET" && lists.contains(path))
        return HttpResponse::json(QJsonDocument(lists.value(path)).toJson());
    // A list that was not set is served as empty, not as an error.
    if (request.method == "GET")
        return HttpResponse::json("[]");
    return HttpResponse::text("Not found", 404);
}
