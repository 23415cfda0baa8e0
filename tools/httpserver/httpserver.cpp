/*
 * Serves HTTP/1.x on one listening socket and answers through the handler given at construction.
 * readFrom() gathers bytes and cuts out one complete request at a time, respond() asks the
 * handler, and sendNow() writes the reply in the delivery the response names, which may be cut
 * off, trickled or endless. The busy flag holds back the next request while a reply is under way;
 * finishReply() clears it and resumes reading. The steps run from signals and timers, so a socket
 * can vanish between two of them.
 */
#include "httpserver.h"

#include "acceptwatch.h"

#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int maxHeadBytes = 64 * 1024;
constexpr int maxBodyBytes = 16 * 1024 * 1024;
} // namespace

// Hands out plain sockets, or sockets that start TLS as the server side once it has a
// certificate.
class HttpServer::TlsServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    // Applied to sockets accepted after useTls(); earlier connections stay as they were.
    QSslConfiguration tls;
    bool enabled = false;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (!enabled) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setSslConfiguration(tls);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }
};

// Lives exactly as long as its socket: made in onNewConnection(), deleted on the socket's
// destroyed signal.
struct HttpServer::Connection
{
    QTcpSocket *socket = nullptr;
    // Bytes not yet consumed: part of a request, or several sent back to back.
    QByteArray buffer;
    bool busy = false; // a reply is being delayed or trickled
    bool closeAfterReply = false; // the client asked for "Connection: close"
};

QByteArray HttpRequest::path() const
{
    const int query = target.indexOf('?');
    return query < 0 ? target : target.left(query);
}

// The first match wins. A missing header and one with an empty value both give an empty result.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    return text(body, status, "application/json");
}

HttpResponse HttpResponse::text(const QByteArray &body, int status, const QByteArray &contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.addHeader("Content-Type", contentType);
    return response;
}

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent), handler(std::move(handler)), server(new TlsServer(this))
{
    connect(server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!server->listen(address, port))
        return false;
    // Only after listen() is there a socket descriptor to watch.
    AcceptWatch::take(server);
    return true;
}

void HttpServer::useTls(const QList<QSslCertificate> &chain, const QSslKey &key)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->tls = tls;
    server->enabled = true;
}

quint16 HttpServer::port() const
{
    return server->serverPort();
}

QString HttpServer::errorString() const
{
    return server->errorString();
}

QByteArray HttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 423:
        return "Locked";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

void HttpServer::onNewConnection()
{
    // One signal may stand for several waiting sockets, so take them until none is left.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        auto *connection = new Connection;
        connection->socket = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { readFrom(connection); });
        // Deferred deletion keeps the socket and its Connection alive while readFrom() is still on
        // the stack, even when a reply drops the link.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // With no receiver object named, this also runs when the sockets are deleted as children
        // during the server's destruction.
        connect(socket, &QObject::destroyed, [connection] { delete connection; });
    }
}

void HttpServer::readFrom(Connection *connection)
{
    connection->buffer += connection->socket->readAll();
    while (!connection->busy) {
        const int headEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (connection->buffer.size() > maxHeadBytes)
                rejectMalformed(connection, 413);
            return;
        }
        const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            rejectMalformed(connection, 400);
            return;
        }
        HttpRequest request;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            // Covers a line without a colon (-1) and one with an empty name (0).
            if (colon <= 0) {
                rejectMalformed(connection, 400);
                return;
            }
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        bool lengthOk = true;
        const QByteArray lengthText = request.header("Content-Length");
        const int length = lengthText.isEmpty() ? 0 : lengthText.toInt(&lengthOk);
        // Exactly 16 MiB passes and one byte more gives 413. Text, a negative number or a value
        // too big for an int, such as 3000000000, gives 400.
        if (!lengthOk || length < 0 || length > maxBodyBytes) {
            rejectMalformed(connection, lengthOk && length > maxBodyBytes ? 413 : 400);
            return;
        }
        // "POST / HTTP/1.1", "Content-Length: 2" and the body "hi": the head ends at 34, the body
        // starts at 38, and 40 bytes are needed. With fewer, nothing is removed and the head is
        // parsed again when more arrives.
        const int bodyStart = headEnd + 4;
        if (connection->buffer.size() < bodyStart + length)
            return;
        request.body = connection->buffer.mid(bodyStart, length);
        // Removed before the reply, because finishReply() takes whatever is left in the buffer for
        // a further request.
        connection->buffer.remove(0, bodyStart + length);
        respond(connection, request);
    }
}

void HttpServer::respond(Connection *connection, const HttpRequest &request)
{
    HttpResponse response = handler(request);
    // RFC 9110 section 9.3.2: a HEAD reply carries the GET reply's header fields, no content.
    response.headOnly = request.method == "HEAD";
    // RFC 9112 section 9.6: a server that receives "close" closes the connection after its
    // response, and says so in it.
    if (request.header("Connection").toLower().contains("close")) {
        connection->closeAfterReply = true;
        response.addHeader("Connection", "close");
    }
    if (response.delivery == HttpResponse::Delivery::NeverAnswer) {
        // Never cleared, so the connection stays open and later bytes are only buffered.
        connection->busy = true;
        return;
    }
    if (response.delayMs <= 0) {
        sendNow(connection, response);
        return;
    }
    // Set before the timer starts, so that a following request cannot overtake the delayed reply.
    connection->busy = true;
    // The Connection is freed with its socket, so a null pointer here also means that connection
    // must not be touched.
    QPointer<QTcpSocket> socket = connection->socket;
    QTimer::singleShot(response.delayMs, this, [this, socket, connection, response] {
        if (socket)
            sendNow(connection, response);
    });
}

void HttpServer::sendNow(Connection *connection, const HttpResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (response.delivery == HttpResponse::Delivery::EndlessChunked)
        head += "Transfer-Encoding: chunked\r\n\r\n";
    else
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
    // Content-Length above counts the full body for HEAD too; only the bytes are left out.
    const QByteArray body = response.headOnly ? QByteArray() : response.body;

    switch (response.delivery) {
    case HttpResponse::Delivery::CloseMidReply:
        // For a 10-byte body the head promises 10 and 5 are sent. flush() comes first because
        // abort() discards what is still queued.
        connection->socket->write(head + body.left(body.size() / 2));
        connection->socket->flush();
        connection->socket->abort();
        return;
    case HttpResponse::Delivery::Trickle:
        connection->busy = true;
        trickle(connection, head + body, response.trickleIntervalMs);
        return;
    case HttpResponse::Delivery::EndlessChunked:
        connection->busy = true;
        connection->socket->write(head);
        // An empty piece would make a chunk of size 0, which ends a chunked body, so "[" stands in
        // for it.
        if (!response.headOnly)
            streamEndlessly(connection->socket, body.isEmpty() ? QByteArray("[") : body);
        return;
    case HttpResponse::Delivery::Normal:
    case HttpResponse::Delivery::NeverAnswer:
        connection->socket->write(head + body);
        finishReply(connection);
        return;
    }
}

// Writes one byte per interval, the first at once: 100 bytes at 50 ms take 99 intervals, 4950 ms.
// The text is never empty at the start, as it includes the head.
void HttpServer::trickle(Connection *connection, QByteArray rest, int intervalMs)
{
    connection->socket->write(rest.left(1));
    rest.remove(0, 1);
    if (rest.isEmpty()) {
        finishReply(connection);
        return;
    }
    QPointer<QTcpSocket> socket = connection->socket;
    QTimer::singleShot(intervalMs, this, [this, socket, connection, rest, intervalMs] {
        if (socket)
            trickle(connection, rest, intervalMs);
    });
}

// Keeps a few chunks queued and adds more as they leave, until the peer goes away.
void HttpServer::streamEndlessly(QTcpSocket *socket, const QByteArray &piece)
{
    // Chunk sizes are hexadecimal: a 26-byte piece gives "1a", 32 bytes with the line ends, and is
    // queued while fewer than 128 bytes wait.
    const QByteArray chunk = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    const auto refill = [socket, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() < 4 * chunk.size())
            socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
}

void HttpServer::finishReply(Connection *connection)
{
    if (connection->closeAfterReply) {
        connection->busy = true; // nothing more is read from this connection
        // Closes only after the queued reply has been written.
        connection->socket->disconnectFromHost();
        return;
    }
    connection->busy = false;
    // Bytes that came in while busy raise no further readyRead, so reading is restarted here. The
    // zero timer avoids re-entering readFrom(), which may be the caller.
    if (!connection->buffer.isEmpty())
        QTimer::singleShot(0, connection->socket, [this, connection] { readFrom(connection); });
}

void HttpServer::rejectMalformed(Connection *connection, int status)
{
    HttpResponse response
        = HttpResponse::json("{\"code\":" + QByteArray::number(status) + ",\"error\":\""
                                 + reasonPhrase(status) + "\",\"debug\":null}",
                             status);
    response.addHeader("Connection", "close");
    // Cleared before sendNow(), so finishReply() finds nothing to resume with; busy is set after
    // it, because finishReply() may clear the flag.
    connection->buffer.clear();
    sendNow(connection, response);
    connection->busy = true; // nothing more is read from this connection
    connection->socket->disconnectFromHost();
}
