#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One GET of a node's self resource, asynchronous: the transfer timeout of every request, an
// answer over 1 MB refused while it arrives, and the connection closed after the answer so
// that no descriptor stays open per node.
class SelfFetch : public QObject
{
    Q_OBJECT

public:
    static constexpr int TransferTimeoutMs = 5000;
    static constexpr qint64 MaximumSize = 1024 * 1024;

    SelfFetch(QNetworkAccessManager &manager, const QUrl &url, QObject *parent = nullptr);
    ~SelfFetch() override;

    QUrl url() const { return m_url; }
    /// Empty when the answer came without a network error.
    QString errorString() const { return m_error; }
    QByteArray body() const { return m_body; }

signals:
    void finished();

private:
    void onReadyRead();
    void onFinished();

    QUrl m_url;
    QNetworkReply *m_reply;
    QByteArray m_body;
    QString m_error;
    bool m_tooLarge = false;
};
