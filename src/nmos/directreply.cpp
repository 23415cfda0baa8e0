#include "nmos/directreply.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <cstring>

namespace {

// A head or chunk-size line longer than this is no HTTP a node sends.
constexpr int maxHeadBytes = 64 * 1024;
constexpr int maxChunkLineBytes = 1024;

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
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    const QUrl url = request.url();
    QByteArray target
        = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    message = verb + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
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
    if (contentRead == content.size()) {
        content.clear();
        contentRead = 0;
    }
    return count;
}

void DirectReply::onReadyRead()
{
    buffer += socket->readAll();
    if (stage == Stage::Head && !parseHead())
        return;
    if (stage == Stage::Body) {
        const QByteArray part = buffer.left(int(qMin<qint64>(remaining, buffer.size())));
        buffer.remove(0, part.size());
        remaining -= part.size();
        deliver(part);
        if (remaining == 0)
            complete();
    } else if (stage == Stage::Chunks) {
        if (parseChunks())
            complete();
    } else if (stage == Stage::UntilClose) {
        deliver(buffer);
        buffer.clear();
    }
}

// Reads the status line and header fields once they are all there; false while the head is
// incomplete or after a failure.
bool DirectReply::parseHead()
{
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > maxHeadBytes)
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("Answer head too large"));
        return false;
    }
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.remove(0, end + 4);
    const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
    bool numeric = false;
    const int status = statusLine.value(1).toInt(&numeric);
    if (!statusLine.first().startsWith("HTTP/1.") || !numeric) {
        fail(QNetworkReply::ProtocolFailure, QStringLiteral("Answer is not HTTP"));
        return false;
    }
    // RFC 9110 section 15.2: an interim answer is followed by the real one.
    if (status >= 100 && status < 200)
        return parseHead();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute,
                 QString::fromLatin1(lines.first().trimmed().split(' ').mid(2).join(' ')));
    bool chunked = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        setRawHeader(name, value);
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            chunked = value.toLower().contains("chunked");
    }
    emit metaDataChanged();

    bool known = false;
    const qint64 length = header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (status == 204 || status == 304) {
        complete();
        return false;
    }
    if (chunked) {
        stage = Stage::Chunks;
    } else if (known) {
        stage = Stage::Body;
        remaining = length;
        if (length == 0) {
            complete();
            return false;
        }
    } else {
        stage = Stage::UntilClose;
    }
    return true;
}

// Takes the chunks that are complete; true once the last chunk has come.
bool DirectReply::parseChunks()
{
    for (;;) {
        if (remaining > 0) {
            const QByteArray part = buffer.left(int(qMin<qint64>(remaining, buffer.size())));
            buffer.remove(0, part.size());
            remaining -= part.size();
            deliver(part);
            if (remaining > 0)
                return false;
            remaining = -2; // the CRLF after the chunk data
        }
        if (remaining == -2) {
            if (buffer.size() < 2)
                return false;
            buffer.remove(0, 2);
            remaining = 0;
        }
        const int lineEnd = buffer.indexOf("\r\n");
        if (lineEnd < 0) {
            if (buffer.size() > maxChunkLineBytes)
                fail(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed chunked answer"));
            return false;
        }
        bool ok = false;
        const qint64 size = buffer.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) {
            fail(QNetworkReply::ProtocolFailure, QStringLiteral("Malformed chunked answer"));
            return false;
        }
        buffer.remove(0, lineEnd + 2);
        if (size == 0)
            return true; // trailer fields, if any, are not read
        remaining = size;
    }
}

void DirectReply::deliver(const QByteArray &data)
{
    if (data.isEmpty() || isFinished())
        return;
    content.remove(0, contentRead);
    contentRead = 0;
    content += data;
    emit readyRead();
}

void DirectReply::onSocketError()
{
    if (isFinished())
        return;
    if (socket->bytesAvailable() > 0)
        onReadyRead();
    if (isFinished())
        return;
    // Without a length the answer ends where the node closes the connection.
    const QAbstractSocket::SocketError error = socket->error();
    if (stage == Stage::UntilClose
        && (error == QAbstractSocket::RemoteHostClosedError
            || socket->state() == QAbstractSocket::UnconnectedState)) {
        complete();
        return;
    }
    fail(socketError(error), socket->errorString());
}

void DirectReply::complete()
{
    if (isFinished())
        return;
    stage = Stage::Done;
    socket->disconnect(this);
    socket->abort();
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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

void DirectReply::fail(QNetworkReply::NetworkError code, const QString &text)
{
    if (isFinished())
        return;
    stage = Stage::Done;
    socket->disconnect(this);
    socket->abort();
    content.clear();
    contentRead = 0;
    setError(code, text);
    emit errorOccurred(code);
    setFinished(true);
    emit finished();
}
