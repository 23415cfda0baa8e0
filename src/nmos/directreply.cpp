/*
 * Runs one HTTP exchange over its own socket and presents it as a QNetworkReply. The constructor
 * builds the whole request and queues the connect; send() writes it once the connection is ready.
 * onReadyRead() then feeds the received bytes to the parser, publishes the head and appends body
 * bytes to content, from which readData() serves the user. The exchange ends in complete() or
 * fail(), and isFinished() turns away events that come later. Listeners may run inside an emit and
 * abort the reply there, so the state is checked again afterwards.
 */
#include "nmos/directreply.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <cstring>

namespace {

// The error kinds the network access manager gives HTTP failure statuses.
QNetworkReply::NetworkError statusError(int status)
{
    switch (status) {
    case 400:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        // complete() calls this only from 400 up, so 502 becomes UnknownServerError and 418
        // UnknownContentError.
        return status >= 500 ? QNetworkReply::UnknownServerError
                             : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

} // namespace

DirectReply::DirectReply(const QByteArray &verb, const QNetworkRequest &request,
                         const QByteArray &body, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::CustomOperation);
    // Unbuffered, because content already holds the unread bytes; QIODevice would otherwise keep a
    // second buffer of its own.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    const QUrl url = request.url();
    QByteArray target
        = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    message = verb + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
        // The caller's Connection header is dropped, since this class writes its own "close" below
        // and two could contradict each other.
        if (name.compare("Connection", Qt::CaseInsensitive) != 0)
            message += name + ": " + request.rawHeader(name) + "\r\n";
    }
    // RFC 9110 section 8.6: a GET has no content and sends no length.
    const bool withBody = verb != "GET";
    if (withBody)
        message += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // One exchange per connection: nothing is kept open for a node afterwards.
    message += "Connection: close\r\n\r\n";
    if (withBody)
        message += body;

    const QString host = url.host(QUrl::FullyDecoded);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        auto *tlsSocket = new QSslSocket(this);
        socket = tlsSocket;
        watchSocket();
        connect(tlsSocket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
                [this](const QList<QSslError> &errors) { emit sslErrors(errors); });
        tlsSocket->setSslConfiguration(request.sslConfiguration());
        // "connected" comes before the TLS handshake, so the option already holds for the
        // handshake's small writes. The request itself must wait for "encrypted".
        connect(tlsSocket, &QSslSocket::connected, this,
                [this] { socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
        connect(tlsSocket, &QSslSocket::encrypted, this, &DirectReply::send);
    } else {
        socket = new QTcpSocket(this);
        watchSocket();
        connect(socket, &QTcpSocket::connected, this, &DirectReply::send);
    }
    // From the event loop: a socket may fail inside connectToHost (no route to the network),
    // and the failure must reach listeners connected after construction, as the network
    // access manager's replies report theirs.
    const quint16 port = quint16(url.port(tlsSocket() ? 443 : 80));
    QMetaObject::invokeMethod(
        this,
        [this, host, port] {
            // abort() may have ended the reply between construction and this queued call; no
            // connection may be opened then.
            if (isFinished())
                return;
            if (host.isEmpty()) {
                fail(QNetworkReply::ProtocolUnknownError, QStringLiteral("Not a node URL"));
                return;
            }
            if (QSslSocket *tls = tlsSocket())
                tls->connectToHostEncrypted(host, port);
            else
                socket->connectToHost(host, port);
        },
        Qt::QueuedConnection);
}

QSslSocket *DirectReply::tlsSocket() const
{
    return qobject_cast<QSslSocket *>(socket);
}

void DirectReply::watchSocket()
{
    connect(socket, &QTcpSocket::readyRead, this, &DirectReply::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &DirectReply::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, &DirectReply::onSocketError);
}

DirectReply::~DirectReply() = default;

// Runs once the socket can carry the request. requestSent() tells that the bytes were handed to
// the socket, not that the node has received them.
void DirectReply::send()
{
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->write(message);
    message.clear();
    emit requestSent();
}

void DirectReply::abort()
{
    if (isFinished())
        return;
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

// Only the bytes past contentRead are still unread; the base class adds what QIODevice itself
// holds.
qint64 DirectReply::bytesAvailable() const
{
    return content.size() - contentRead + QNetworkReply::bytesAvailable();
}

qint64 DirectReply::readData(char *data, qint64 maxSize)
{
    // readAll() asks in 16 KB pieces: taking each off the front would move the rest every time.
    const qint64 count = qMin<qint64>(maxSize, content.size() - contentRead);
    std::memcpy(data, content.constData() + contentRead, size_t(count));
    contentRead += int(count);
    // Once everything is read the buffer is released and the offset returns to 0. With 40000 bytes
    // read in pieces of 16384, contentRead goes 16384, 32768, 40000, then 0.
    if (contentRead == content.size()) {
        content.clear();
        contentRead = 0;
    }
    return count;
}

void DirectReply::onReadyRead()
{
    // A parser status of 0 means the head is not complete yet. One read can bring the end of the
    // head together with body bytes, so the head is published first and listeners know the status
    // before readyRead().
    const bool headRead = parser.status() != 0;
    QByteArray body;
    parser.feed(socket->readAll(), &body);
    if (!headRead && parser.status() != 0) {
        takeHead();
        // A listener may have ended the exchange on seeing the head.
        if (isFinished())
            return;
    }
    // Body bytes decoded in the same call as the failure are not delivered.
    if (parser.state() == HttpResponseParser::State::Failed) {
        fail(QNetworkReply::ProtocolFailure, parser.errorText());
        return;
    }
    deliver(body);
    // Comes after deliver(), so the last bytes are in content before finished() is emitted. If a
    // readyRead() listener aborted, complete() returns at once.
    if (parser.state() == HttpResponseParser::State::Done)
        complete();
}

void DirectReply::takeHead()
{
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, parser.status());
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(parser.reason()));
    for (const auto &field : parser.headers())
        setRawHeader(field.first, field.second);
    emit metaDataChanged();
}

void DirectReply::deliver(const QByteArray &data)
{
    if (data.isEmpty() || isFinished())
        return;
    // Bytes already read are cut off here, once per delivery rather than once per read, which
    // keeps contentRead within content.
    content.remove(0, contentRead);
    contentRead = 0;
    content += data;
    emit readyRead();
}

// Serves both errorOccurred and disconnected, and a close by the node can raise both; whichever
// call ends the exchange makes the next one return at once.
void DirectReply::onSocketError()
{
    if (isFinished())
        return;
    // The node's last bytes may still wait in the socket when the close is reported. They are
    // parsed first, as they may complete the answer.
    if (socket->bytesAvailable() > 0)
        onReadyRead();
    if (isFinished())
        return;
    // Without a length the answer ends where the node closes the connection.
    const QAbstractSocket::SocketError error = socket->error();
    if (parser.endsAtClose()
        && (error == QAbstractSocket::RemoteHostClosedError
            || socket->state() == QAbstractSocket::UnconnectedState)) {
        complete();
        return;
    }
    // A close before the announced length or the last chunk has arrived ends here, so a cut-off
    // answer is reported as an error.
    fail(socketError(error), socket->errorString());
}

void DirectReply::complete()
{
    if (isFinished())
        return;
    // Disconnected first, because abort() on the socket can emit disconnected and lead back into
    // onSocketError().
    socket->disconnect(this);
    socket->abort();
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The content is kept, so the body of an error answer can still be read. A status below 400, a
    // redirect included, finishes without an error.
    if (status >= 400) {
        const QString reason = attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        setError(statusError(status),
                 QStringLiteral("Error transferring %1 - server replied: %2")
                     .arg(url().toString(), reason));
        emit errorOccurred(error());
    }
    setFinished(true);
    emit finished();
}

// Ends the exchange without a usable answer: unlike complete(), it discards body bytes not yet
// read. The error is set before either signal, so listeners of both can query it.
void DirectReply::fail(QNetworkReply::NetworkError code, const QString &text)
{
    if (isFinished())
        return;
    socket->disconnect(this);
    socket->abort();
    content.clear();
    contentRead = 0;
    setError(code, text);
    emit errorOccurred(code);
    setFinished(true);
    emit finished();
}
