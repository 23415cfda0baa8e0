#pragma once

#include "httpserver.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocketServer>

class QWebSocket;

// A Query API (IS-04 v1.3) on 127.0.0.1 that does not page: each resource list is what the
// test set, and a subscription's WebSocket carries the grains the test sends. It can stop
// answering altogether, as a registry that has gone down.
class FakeRegistry : public QObject
{
    Q_OBJECT

public:
    explicit FakeRegistry(QObject *parent = nullptr);

    // ".../x-nmos/query/v1.3" of this registry.
    QUrl baseUrl() const;

    // The list served at path ("/nodes", "/devices", ...).
    void setList(const QString &path, const QJsonArray &resources);
    // Sends a grain on every subscription to path: each change one data event, with "pre"
    // and "post" as given (an empty object for none).
    struct Change
    {
        QJsonObject pre;
        QJsonObject post;
    };
    void sendGrain(const QString &path, const QList<Change> &changes);
    // Drops every subscription's socket, as a registry restarting does.
    void closeSockets();
    // Subscriptions of path whose socket is open.
    int openSockets(const QString &path) const;
    // Requests answered so far.
    int answered() const { return answers; }
    // Every request from now on gets this status and no body (0: answers again).
    void failWith(int status) { failureStatus = status; }

private:
    HttpResponse answer(const HttpRequest &request);

    QHash<QString, QJsonArray> lists;
    // The open sockets by the resource path they were asked for; declared before the server
    // that owns the sockets, so that it outlives their last signals.
    QHash<QString, QList<QWebSocket *>> socketsByPath;
    HttpServer http;
    QWebSocketServer sockets;
    int failureStatus = 0;
    int answers = 0;
};
