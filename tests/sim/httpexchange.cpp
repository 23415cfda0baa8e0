/*
 * Performs one HTTP request as a blocking call: run() sends it, waits in an event loop until the
 * reply finishes or the time is up, and copies the outcome into a plain value before deleting the
 * reply.
 */
#include "httpexchange.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSignalSpy>

QByteArray HttpExchange::header(const QByteArray &name) const
{
    // The first match wins, and an absent header gives an empty array.
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

HttpExchange HttpExchange::run(QNetworkAccessManager &manager, const QByteArray &method,
                               const QUrl &url, const QByteArray &body, int timeoutMs)
{
    QNetworkRequest request(url);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
    QBuffer buffer;
    buffer.setData(body);
    // A HEAD reply has no content whatever its Content-Length says: only head() knows that.
    QNetworkReply *reply = method == "HEAD" ? manager.head(request)
        : method == "GET"                   ? manager.get(request)
                                            : manager.sendCustomRequest(request, method, &buffer);
    QSignalSpy finishedSpy(reply, &QNetworkReply::finished);
    HttpExchange exchange;
    // A reply that has already finished would not signal again, and waiting for it would use up
    // the whole timeout.
    exchange.finished = reply->isFinished() || finishedSpy.wait(timeoutMs);
    if (!exchange.finished)
        reply->abort();
    // Without an HTTP response the attribute is not set, and the status becomes 0.
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    exchange.error = reply->error();
    if (exchange.finished)
        exchange.body = reply->readAll();
    exchange.headers = reply->rawHeaderPairs();
    // The reply may still refer to the local buffer, so it goes while the buffer exists.
    delete reply;
    return exchange;
}
