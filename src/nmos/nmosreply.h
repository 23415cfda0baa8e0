#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkRequest;
class QUrl;

// One HTTP exchange with a node, asynchronous. The request leaves at once; finished() is
// emitted exactly once, always from the event loop (never inside get() or patch()), and the
// reply deletes itself right after it, so nothing piles up while a caller waits for long.
// Deleting the reply (or its parent) before that aborts the exchange without finished().
//
// An exchange fails after NmosClient::transferTimeoutMs, and as soon as the answer grows
// past its size limit. No compressed answer is asked for, so the limit counts the bytes as
// they arrive.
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

        bool ok() const { return error == QNetworkReply::NoError; }
    };

    // Size limits of answers.
    static constexpr qint64 listLimit = 32 * 1024 * 1024; // Node API lists, Query API pages
    static constexpr qint64 documentLimit = 1024 * 1024; // /self, Connection API documents
    static constexpr qint64 sdpLimit = 256 * 1024; // a sender's manifest

    static NmosReply *get(QNetworkAccessManager *manager, const QUrl &url, qint64 sizeLimit,
                          QObject *parent = nullptr);
    // PATCH of a JSON body.
    static NmosReply *patch(QNetworkAccessManager *manager, const QUrl &url, const QByteArray &json,
                            qint64 sizeLimit, QObject *parent = nullptr);
    ~NmosReply() override;

    // "Answer larger than 1 MB", the error text of an answer over the limit.
    static QString tooLargeText(qint64 sizeLimit);

signals:
    void finished(const NmosReply::Result &result);

private:
    NmosReply(QNetworkReply *reply, qint64 sizeLimit, QObject *parent);
    static QNetworkRequest request(const QUrl &url);

    void onMetaDataChanged();
    void onReadyRead();
    void onReplyFinished();
    void stop(QNetworkReply::NetworkError cause, const QString &text);

    QPointer<QNetworkReply> reply;
    const qint64 sizeLimit;
    QByteArray body;
    QTimer transferTimer;
    QNetworkReply::NetworkError ownError = QNetworkReply::NoError;
    QString ownErrorText;
    QList<QSslError> sslErrors;
};

Q_DECLARE_METATYPE(NmosReply::Result)
