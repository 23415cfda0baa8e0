#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>

#include <functional>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent, with any query
    HttpHeaders headers;
    QByteArray body;

    QByteArray path() const;
    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
};

// A programmed answer. Besides a normal reply it can misbehave the way broken nodes do.
struct HttpResponse
{
    enum class Delivery {
        Normal,
        NeverAnswer, // keep the connection open and say nothing
        CloseMidReply, // send the head and half the body, then drop the connection
        Trickle, // send the reply one byte at a time
        EndlessChunked, // a chunked body that repeats the body as a chunk for ever
    };

    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    int delayMs = 0;
    Delivery delivery = Delivery::Normal;
    int trickleIntervalMs = 20;
    bool headOnly = false; // set by the server for HEAD requests

    void addHeader(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(name, value));
    }

    static HttpResponse json(const QByteArray &body, int status = 200);
    static HttpResponse text(const QByteArray &body, int status = 200,
                             const QByteArray &contentType = "text/plain");
};
Q_DECLARE_METATYPE(HttpResponse)

// A small HTTP/1.1 server with persistent connections, one request at a time per
// connection, for the fake nodes of the tests and the node simulator.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    // Speaks https on the connections accepted from now on: this certificate (followed by
    // any intermediates) and its key.
    void useTls(const QList<QSslCertificate> &chain, const QSslKey &key);
    quint16 port() const;
    QString errorString() const;

    static QByteArray reasonPhrase(int status);

private:
    struct Connection;

    void onNewConnection();
    void readFrom(Connection *connection);
    void respond(Connection *connection, const HttpRequest &request);
    void sendNow(Connection *connection, const HttpResponse &response);
    void trickle(Connection *connection, QByteArray rest, int intervalMs);
    static void streamEndlessly(QTcpSocket *socket, const QByteArray &piece);
    void finishReply(Connection *connection);
    void rejectMalformed(Connection *connection, int status);

    Handler handler;
    class TlsServer;
    TlsServer *server;
};
