#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QString>

class QJsonObject;
class QNetworkAccessManager;
class QTimer;
class QUrl;

// The outcome of one Query API exchange.
struct QueryExchangeResult
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int httpStatus = 0;
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString errorText;

    bool ok() const { return !timedOut && !tooLarge && error == QNetworkReply::NoError; }
    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray &name) const;
};

Q_DECLARE_METATYPE(QueryExchangeResult)

// One asynchronous GET or POST with a transfer timeout and a limit on the body's size; it
// reports once through finished() and then deletes itself. Deleting it aborts the transfer.
class QueryExchange : public QObject
{
    Q_OBJECT

public:
    static QueryExchange *get(QNetworkAccessManager *manager, const QUrl &url, qint64 maxBytes,
                              int timeoutMs, QObject *parent);
    static QueryExchange *post(QNetworkAccessManager *manager, const QUrl &url,
                               const QJsonObject &body, qint64 maxBytes, int timeoutMs,
                               QObject *parent);

signals:
    void finished(const QueryExchangeResult &result);

private:
    QueryExchange(QNetworkReply *reply, qint64 maxBytes, int timeoutMs, QObject *parent);
    void onProgress(qint64 received);
    void onTimeout();
    void finish();

    QNetworkReply *reply;
    QTimer *timer;
    qint64 maxBytes;
    bool timedOut = false;
    bool tooLarge = false;
};
