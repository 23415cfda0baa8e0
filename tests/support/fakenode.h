#pragma once

#include "httpserver.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>

// An NMOS node on 127.0.0.1 whose answers the test programs per method and path, and which
// records every request it gets, in order. Unprogrammed paths answer 404.
class FakeNode : public QObject
{
    Q_OBJECT

public:
    explicit FakeNode(QObject *parent = nullptr);

    // "127.0.0.1:<port>", the node address the client is given.
    QString address() const;
    QString url(const QByteArray &path) const;
    quint16 port() const;

    void respond(const QByteArray &method, const QByteArray &path, const HttpResponse &response);
    // Answers in turn; the last one keeps answering.
    void respondInTurn(const QByteArray &method, const QByteArray &path,
                       const QList<HttpResponse> &responses);
    void respondJson(const QByteArray &method, const QByteArray &path, const QByteArray &json,
                     int status = 200);
    // Serves a small node: the Node API lists of a JSON document with "devices", "senders",
    // "flows" and "receivers" arrays, as GET of .../x-nmos/node/v1.3/<name>/.
    void serveNodeLists(const QJsonDocument &node);
    // Speaks https from now on (the address stays host:port; "https://" goes in front of it
    // for the client).
    void useTls(const QList<QSslCertificate> &chain, const QSslKey &key)
    {
        server.useTls(chain, key);
    }
    // Every answer from now on comes this much later than programmed.
    void delayAnswers(int ms) { extraDelayMs = ms; }

    const QList<HttpRequest> &requests() const { return received; }
    QList<QByteArray> requestLines() const; // "GET /path", in order
    void clearRequests() { received.clear(); }

signals:
    void requestReceived(const HttpRequest &request);

private:
    HttpResponse answer(const HttpRequest &request);

    HttpServer server;
    QHash<QByteArray, QList<HttpResponse>> routes;
    QList<HttpRequest> received;
    int extraDelayMs = 0;
};

// The Node API base path of the fake nodes.
constexpr char nodeApiPath[] = "/x-nmos/node/v1.3";
constexpr char connectionApiPath[] = "/x-nmos/connection/v1.1";
