#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One GET of a node's self resource, asynchronous: the transfer timeout of every request, an
// answer over 1 MB refused while it arrives, and the connection closed after the answer so
// that no descriptor stays open per node. A fetch not answered within SlowAfterMs says so once
// with slow().
class SelfFetch : public QObject
{
    Q_OBJECT

public:
    static constexpr int TransferTimeoutMs = 5000;
    static constexpr qint64 MaximumSize = 1024 * 1024;
    /// A node on the local network answers its self resource within milliseconds.
    static constexpr int SlowAfterMs = 250;

    SelfFetch(QNetworkAccessManager &manager, const QUrl &url, QObject *parent = nullptr);
    ~SelfFetch() override;

    QUrl url() const { return m_url; }
    /// Empty when the answer came without a network error.
    QString errorString() const { return m_error; }
    QByteArray body() const { return m_body; }
    bool isSlow() const { return m_slow; }

signals:
    void slow();
    void finished();

private:
    void onReadyRead();
    void onFinished();

    QUrl m_url;
    QNetworkReply *m_reply;
    QByteArray m_body;
    QString m_error;
    bool m_tooLarge = false;
    bool m_slow = false;
    QTimer m_slowTimer;
};
