/*
 * Runs one HTTP request and turns each way it can end into a single result. Passing the size or
 * the time limit sets a flag and aborts the reply, and the abort brings up the reply's finished
 * signal, so success, failure and both limits all go through finish(). The caller connects to
 * finished() on the object that get() or post() returns, and must not keep the pointer after that
 * signal.
 */
#include "nmos/queryexchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

QByteArray QueryExchangeResult::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

QueryExchange *QueryExchange::get(QNetworkAccessManager *manager, const QUrl &url, qint64 maxBytes,
                                  int timeoutMs, QObject *parent)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    return new QueryExchange(manager->get(request), maxBytes, timeoutMs, parent);
}

QueryExchange *QueryExchange::post(QNetworkAccessManager *manager, const QUrl &url,
                                   const QJsonObject &body, qint64 maxBytes, int timeoutMs,
                                   QObject *parent)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return new QueryExchange(
        manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)), maxBytes,
        timeoutMs, parent);
}

QueryExchange::QueryExchange(QNetworkReply *reply, qint64 maxBytes, int timeoutMs, QObject *parent)
    : QObject(parent), reply(reply), timer(new QTimer(this)), maxBytes(maxBytes)
{
    reply->setParent(this);
    // Zero means no bound on Qt's own buffer: the body gathers in the reply until finish() reads
    // it, and onProgress() is what limits it.
    reply->setReadBufferSize(0);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &QueryExchange::onTimeout);
    connect(reply, &QNetworkReply::downloadProgress, this, &QueryExchange::onProgress);
    connect(reply, &QNetworkReply::finished, this, &QueryExchange::finish);
    timer->start(timeoutMs);
}

void QueryExchange::onProgress(qint64 received)
{
    if (received <= maxBytes)
        return;
    // Set before abort(), which can run finish() before it returns. A body of exactly maxBytes
    // passes; one byte more ends up here.
    tooLarge = true;
    reply->abort();
}

void QueryExchange::onTimeout()
{
    timedOut = true;
    reply->abort();
}

void QueryExchange::finish()
{
    timer->stop();
    QueryExchangeResult result;
    result.timedOut = timedOut;
    result.tooLarge = tooLarge;
    result.error = reply->error();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    // The flags are looked at first, since an abort also leaves an error in the reply, whose text
    // would not tell which limit was passed. The body is read on success alone.
    if (timedOut)
        result.errorText
            = QStringLiteral("no answer within %1 seconds").arg(timer->interval() / 1000);
    else if (tooLarge)
        result.errorText = QStringLiteral("answer larger than %1 bytes").arg(maxBytes);
    else if (result.error != QNetworkReply::NoError)
        result.errorText = reply->errorString();
    else
        result.body = reply->readAll();
    emit finished(result);
    deleteLater();
}
