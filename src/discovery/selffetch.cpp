/*
 * Runs one GET under three single-shot timers and ends it through finish(), which stops them and
 * emits finished(). The connect timer runs from construction until the request is sent, then the
 * transfer timer takes over; the slow timer runs beside both and only informs. m_reply is null
 * once the fetch has ended.
 */
#include "discovery/selffetch.h"

#include <QNetworkRequest>

SelfFetch::SelfFetch(const QUrl &url, QObject *parent) : QObject(parent), m_url(url)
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
    m_transferTimer.setSingleShot(true);
    // Only the transfer timeout cancels a fetch that is still wanted (see onFinished).
    connect(&m_transferTimer, &QTimer::timeout, this, [this] { m_reply->abort(); });
    // DirectReply reports even a failure at once from the event loop, after the caller has
    // connected to this fetch.
    m_reply = new DirectReply("GET", QNetworkRequest(m_url), QByteArray(), this);
    connect(m_reply, &DirectReply::requestSent, this, &SelfFetch::onRequestSent);
    connect(m_reply, &QNetworkReply::readyRead, this, &SelfFetch::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &SelfFetch::onFinished);
}

SelfFetch::~SelfFetch()
{
    if (m_reply) {
        // Disconnected before the abort, so that a finished() it causes cannot reach an object
        // being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void SelfFetch::onRequestSent()
{
    // The node is there.
    m_connectTimer.stop();
    m_transferTimer.start(TransferTimeoutMs);
}

void SelfFetch::onConnectTimeout()
{
    m_unreachable = true;
    m_error = QStringLiteral("No connection to the node within %1 seconds")
                  .arg(ConnectTimeoutMs / 1000);
    if (m_reply) {
        // Without this, the abort could run onFinished(), which would replace the error text and
        // report the end a second time.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    finish();
}

void SelfFetch::onReadyRead()
{
    // Once the limit is passed, the flag keeps later data from refilling the cleared body.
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
    // The size limit and the transfer timeout both end in abort(); testing the flag first tells
    // them apart.
    if (m_tooLarge) {
        m_error = NmosReply::tooLargeText(MaximumSize);
    } else if (m_reply->error() == QNetworkReply::OperationCanceledError) {
        m_error = NmosReply::noAnswerText(QStringLiteral("the node"), TransferTimeoutMs);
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
    m_transferTimer.stop();
    emit finished();
}
