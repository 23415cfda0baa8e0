#pragma once

#include "nmos/directreply.h"
#include "nmos/nmosreply.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

// One GET of a node's self resource, asynchronous, on a connection of its own (DirectReply)
// that is closed after the answer, so that no descriptor stays open per node. The node's
// address must accept the connection within ConnectTimeoutMs: a node on the local network
// does so within milliseconds, and an address where nothing answers is given up long before
// the transfer timeout. Then the answer within TransferTimeoutMs, refused while it arrives
// once over 1 MB. A fetch not answered within SlowAfterMs says so once with slow().
class SelfFetch : public QObject
{
    Q_OBJECT

public:
    /// Covers one lost connection attempt: TCP sends its first retry after one second
    /// (RFC 6298 section 2).
    static constexpr int ConnectTimeoutMs = 2000;
    static constexpr int TransferTimeoutMs = 5000;
    static constexpr qint64 MaximumSize = NmosReply::documentLimit;
    /// A node on the local network answers its self resource within milliseconds.
    static constexpr int SlowAfterMs = 250;

    explicit SelfFetch(const QUrl &url, QObject *parent = nullptr);
    ~SelfFetch() override;

    QUrl url() const { return m_url; }
    /// Empty when the answer came without a network error.
    QString errorString() const { return m_error; }
    QByteArray body() const { return m_body; }
    bool isSlow() const { return m_slow; }
    /// Nothing accepted the connection within ConnectTimeoutMs: as if no host had the address.
    bool isUnreachable() const { return m_unreachable; }

signals:
    void slow();
    void finished();

private:
    void onRequestSent();
    void onConnectTimeout();
    void onReadyRead();
    void onFinished();
    void finish();

    QUrl m_url;
    QPointer<DirectReply> m_reply;
    QByteArray m_body;
    QString m_error;
    bool m_tooLarge = false;
    bool m_slow = false;
    bool m_unreachable = false;
    QTimer m_slowTimer;
    QTimer m_connectTimer;
    QTimer m_transferTimer;
};
