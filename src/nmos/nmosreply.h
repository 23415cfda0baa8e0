#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

// One HTTP exchange with a node or a registry, asynchronous. The request leaves at once; finished()
// is emitted exactly once, always from the event loop (never inside get() or patch()), and the
// reply deletes itself right after it, so nothing piles up while a caller waits for long.
// Deleting the reply (or its parent) before that aborts the exchange without finished().
//
// An exchange fails after NmosClient::transferTimeoutMs (or its own timeout), and as soon as the
// answer grows past its size limit. No compressed answer is asked for, so the limit counts the
// bytes as they arrive. A GET follows the redirects RedirectRule allows, within the same
// timeout, each answer under the same size limit; any other redirect is the answer.
class NmosReply : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        // NoError: a complete answer with a status below 400. Besides the network layer's
        // errors: TimeoutError after the transfer timeout, UnknownContentError for an answer
        // over its size limit.
        QNetworkReply::NetworkError error = QNetworkReply::OperationCanceledError;
        int httpStatus = 0; // 0 when no HTTP answer came
        QByteArray body; // as received, also with an error status; empty when cut short
        QString errorText = QStringLiteral("Operation canceled"); // empty without error
        QList<QPair<QByteArray, QByteArray>> headers; // as received
        // Nothing accepted the connection within the connect timeout: as if no host had the
        // address.
        bool unreachable = false;
        // Ended by its own timeout or size limit, whatever status had come: the body dropped.
        bool cutShort = false;

        bool ok() const { return error == QNetworkReply::NoError; }
        // Case-insensitive; empty when absent.
        QByteArray header(const QByteArray &name) const;
    };

    // Size limits of answers.
    static constexpr qint64 listLimit = 32 * 1024 * 1024; // Node API lists, Query API pages
    static constexpr qint64 documentLimit = 1024 * 1024; // /self, Connection API documents
    static constexpr qint64 sdpLimit = 256 * 1024; // a sender's manifest

    static NmosReply *get(QNetworkAccessManager *manager, const QUrl &url, qint64 sizeLimit,
                          QObject *parent = nullptr);
    // Through the manager's kept-alive connections: for a registry's pages, asked one after
    // another of one server (over TLS a connection each would cost a handshake each).
    static NmosReply *getKeptAlive(QNetworkAccessManager *manager, const QUrl &url,
                                   qint64 sizeLimit, QObject *parent = nullptr);
    // PATCH of a JSON body.
    static NmosReply *patch(QNetworkAccessManager *manager, const QUrl &url, const QByteArray &json,
                            qint64 sizeLimit, QObject *parent = nullptr);
    static NmosReply *post(QNetworkAccessManager *manager, const QUrl &url, const QByteArray &json,
                           qint64 sizeLimit, QObject *parent = nullptr);
    ~NmosReply() override;

    // In place of NmosClient::transferTimeoutMs, counted from now; peer names who did not
    // answer in the error text ("the registry").
    void setTransferTimeout(int timeoutMs, const QString &peer);
    // The connection must be up (and encrypted, for https) within timeoutMs, or the exchange
    // fails as unreachable. For the exchanges on a connection of their own (all but
    // getKeptAlive); a node on the local network accepts within milliseconds.
    void setConnectTimeout(int timeoutMs);
    // slow() once if the exchange has not finished within timeoutMs.
    void setSlowAfter(int timeoutMs);
    bool isSlow() const { return slowSeen; }

    // "1 MB", "256 KB", "1000 bytes".
    static QString sizeText(qint64 bytes);
    // "Answer larger than 1 MB", the error text of an answer over the limit.
    static QString tooLargeText(qint64 sizeLimit);
    // "No answer from the node within 5 seconds", the error text of a timed-out exchange.
    static QString noAnswerText(const QString &peer, int timeoutMs);
    // "5 seconds", "300 ms".
    static QString durationText(int milliseconds);

signals:
    void finished(const NmosReply::Result &result);
    void slow();

private:
    NmosReply(QNetworkAccessManager *manager, const QByteArray &verb, QNetworkReply *reply,
              qint64 sizeLimit, QObject *parent);
    static QNetworkRequest request(const QUrl &url);
    void watch(QNetworkReply *networkReply);
    // True when the answer is a redirect to follow, which is then asked.
    bool followRedirect();
    static NmosReply *send(QNetworkAccessManager *manager, const QByteArray &verb, const QUrl &url,
                           const QByteArray &json, qint64 sizeLimit, QObject *parent);

    void onMetaDataChanged();
    void onReadyRead();
    void onReplyFinished();
    // False when the exchange had already ended.
    bool stop(QNetworkReply::NetworkError cause, const QString &text);

    QPointer<QNetworkReply> reply;
    QPointer<QNetworkAccessManager> manager;
    const QByteArray verb;
    int redirectsFollowed = 0;
    const qint64 sizeLimit;
    QByteArray body;
    QTimer transferTimer;
    QTimer connectTimer;
    QTimer slowTimer;
    bool slowSeen = false;
    bool unreachable = false;
    QString timeoutText;
    QNetworkReply::NetworkError ownError = QNetworkReply::NoError;
    QString ownErrorText;
    QList<QSslError> sslErrors;
};

Q_DECLARE_METATYPE(NmosReply::Result)
