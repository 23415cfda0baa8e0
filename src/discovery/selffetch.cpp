#include "discovery/selffetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

SelfFetch::SelfFetch(QNetworkAccessManager &manager, const QUrl &url, QObject *parent)
    : QObject(parent), m_url(url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setRawHeader("Connection", "close");
    m_reply = manager.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &SelfFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &SelfFetch::onFinished);
    m_slowTimer.setSingleShot(true);
    connect(&m_slowTimer, &QTimer::timeout, this, [this] {
        m_slow = true;
        emit slow();
    });
    m_slowTimer.start(SlowAfterMs);
}

SelfFetch::~SelfFetch()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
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
    m_slowTimer.stop();
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished();
}
