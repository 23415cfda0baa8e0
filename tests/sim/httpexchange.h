#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrl>

class QNetworkAccessManager;

// One finished HTTP exchange of a test with a simulated node.
struct HttpExchange
{
    bool finished = false;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    QByteArray header(const QByteArray &name) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }

    // Waits up to timeoutMs for the reply; aborts it after that (finished stays false).
    static HttpExchange run(QNetworkAccessManager &manager, const QByteArray &method,
                            const QUrl &url, const QByteArray &body = {}, int timeoutMs = 10000);
};
