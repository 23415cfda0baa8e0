#pragma once

#include "nmos/grainparser.h"
#include "nmos/nmosreply.h"
#include "nmos/queryresource.h"

#include <QFutureWatcher>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QUrl>
#include <QVector>

class QNetworkAccessManager;
class QTimer;
class QWebSocket;

// One WebSocket subscription to a resource list of a Query API ("Behaviour - Querying"):
// POST /subscriptions with persist false, then the socket at the answer's ws_href. Grains
// come out as changes; the socket's end is reported once, and the object is then spent.
// Messages are parsed on a worker, one at a time in arrival order, and each message's changes
// come out in a turn of their own: a large plant's sync is hundreds of megabytes of JSON.
class QuerySubscription : public QObject
{
    Q_OBJECT

public:
    QuerySubscription(QNetworkAccessManager *manager, const QUrl &baseUrl, QueryResourceType type,
                      int timeoutMs, qint64 maxMessageBytes, QObject *parent = nullptr);

    void start();

signals:
    void connected();
    void changed(QueryResourceType type, const QVector<ResourceChange> &changes);
    // A message that could not be used; the subscription goes on.
    void problem(const QString &text);
    // No subscription could be made; the caller polls instead.
    void unavailable(const QString &reason);
    // The socket closed or never opened after a subscription was made.
    void dropped(const QString &reason);

private:
    void onCreated(const NmosReply::Result &result);
    void onMessage(const QString &message);
    void parseNext();
    void onParsed();
    void onDisconnected();

    QNetworkAccessManager *manager;
    QUrl baseUrl;
    QueryResourceType type;
    int timeoutMs;
    qint64 maxMessageBytes;
    QWebSocket *socket = nullptr;
    QTimer *openTimer = nullptr;
    bool ended = false;
    // Received and not yet parsed; past a bound the window waits for the worker, so that a
    // registry sending faster than grains are read slows to the reading, as the socket did.
    QQueue<QString> messages;
    qint64 queuedChars = 0;
    QFutureWatcher<GrainParse> *parser;
    bool parsing = false;
};
