#include "discovery/selffetch.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>

SelfFetch::SelfFetch(QNetworkAccessManager &manager, const QUrl &url, QObject *parent)
    : QObject(parent), m_manager(manager), m_url(url), m_socket(new QTcpSocket(this))
{
    m_slowTimer.setSingleShot(true);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        m_slow = true;
        emit slow();
    });
    m_slowTimer.start(SlowAfterMs);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &SelfFetch::onConnectTimeout);
    m_connectTimer.start(ConnectTimeoutMs);
    connect(m_socket, &QTcpSocket::connected, this, &SelfFetch::onConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &SelfFetch::onConnectFailed);
    // Queued, so that a failure at once still reaches listeners connected after construction.
    const QHostAddress address(url.host());
    const quint16 port = quint16(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
    QMetaObject::invokeMethod(
        m_socket, [this, address, port] { m_socket->connectToHost(address, port); },
        Qt::QueuedConnection);
}

SelfFetch::~SelfFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void SelfFetch::onConnected()
{
    // The node is there: the exchange gets a connection of its own, closed after the answer.
    m_connectTimer.stop();
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    QNetworkRequest request(m_url);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setRawHeader("Connection", "close");
    m_reply = m_manager.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &SelfFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &SelfFetch::onFinished);
}

void SelfFetch::onConnectFailed()
{
    m_error = m_socket->errorString();
    finish();
}

void SelfFetch::onConnectTimeout()
{
    m_unreachable = true;
    m_error = QStringLiteral("No connection to the node within %1 seconds")
                  .arg(ConnectTimeoutMs / 1000);
    finish();
}

void SelfFetch::onReadyRead()
{
    if (m_tooLarge || !m_reply->isOpen())
        return;
    m_body.append(m_reply->readAll());
    if (m_body.size() > MaximumSize) {
        m_tooLarge = true;
        m_body.clear();
        m_reply->abort();
    }
}

void SelfFetch::onFinished()
{
    onReadyRead();
    if (m_tooLarge) {
        m_error = QStringLiteral("Answer larger than %1 MB").arg(MaximumSize / (1024 * 1024));
    } else if (m_reply->error() == QNetworkReply::OperationCanceledError) {
        // Only the transfer timeout cancels a fetch that is still wanted.
        m_error = QStringLiteral("No answer from the node within %1 seconds")
                      .arg(TransferTimeoutMs / 1000);
    } else if (m_reply->error() != QNetworkReply::NoError) {
        m_error = m_reply->errorString();
    }
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    finish();
}

void SelfFetch::finish()
{
    m_slowTimer.stop();
    m_connectTimer.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    emit finished();
}
