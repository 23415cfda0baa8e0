#pragma once

#include "httpserver.h"
#include "resourcekind.h"

#include <QByteArrayList>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

class QWebSocket;
class QWebSocketServer;
class RegistryStore;

// The Query API's WebSocket subscriptions ("Behaviour - Querying"): created by POST
// /subscriptions, each served on its own ws_href. A socket gets the subscribed list first as
// sync grains (a thousand resources each, one per event-loop turn, so that a large list's
// first grains are on their way while the rest are written), and a grain for every change.
// A subscription without persist ends with its last socket.
class QuerySubscriptions : public QObject
{
    Q_OBJECT

public:
    // grainStorm: each /receivers socket also gets, as fast as it takes them, grains that
    // change the first receiver's version.
    QuerySubscriptions(const RegistryStore &store, bool grainStorm = false,
                       QObject *parent = nullptr);
    ~QuerySubscriptions() override;

    bool listen(const QHostAddress &address, QString *errorText);
    // segments: the path below /x-nmos/query/v1.3/subscriptions/; host: the registry's host
    // as the client named it, for the ws_href.
    HttpResponse handle(const HttpRequest &request, const QStringList &segments,
                        const QString &host);
    // Closes every socket and takes no new ones.
    void stop();

private:
    struct Subscription
    {
        QJsonObject json;
        ResourceKind kind;
        QList<QWebSocket *> sockets;
    };

    void onNewConnection();
    // The sync grain of these resources from the first on, then the next one's turn.
    void sendSync(QWebSocket *socket, const QString &subscriptionId, const QStringList &ids,
                  int first);
    void onChanged(ResourceKind kind, const QJsonArray &events);
    void send(QWebSocket *socket, const Subscription &subscription, const QJsonArray &events);
    // events: each one's compact JSON.
    void send(QWebSocket *socket, const Subscription &subscription, const QByteArrayList &events);
    void onSocketGone(QWebSocket *socket, const QString &id);
    void storm(QWebSocket *socket, const QString &subscriptionId, qint64 version);

    const RegistryStore &store;
    QWebSocketServer *server;
    QString sourceId;
    bool grainStorm = false;
    QHash<QString, Subscription> subscriptions;
};
