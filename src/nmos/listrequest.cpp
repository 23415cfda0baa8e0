#include "nmos/listrequest.h"

#include "nmos/nmosclient.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

ListRequest::ListRequest(QNetworkAccessManager *manager, const QString &url, QObject *parent)
    : QObject(parent),
      reply(manager->get(QNetworkRequest(QUrl::fromUserInput(NmosClient::normalizeUrl(url))))),
      timer(new QTimer(this))
{
    connect(reply, &QNetworkReply::readyRead, this, &ListRequest::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &ListRequest::onFinished);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("No answer from the node within %1 seconds")
                 .arg(NmosClient::transferTimeoutMs / 1000));
    });
    timer->start(NmosClient::transferTimeoutMs);
}

ListRequest::~ListRequest()
{
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void ListRequest::onReadyRead()
{
    // The whole answer stays in the reply until it finishes, so its size is what is held.
    if (reply->bytesAvailable() > maxAnswerBytes)
        fail(QStringLiteral("Answer larger than %1 bytes").arg(maxAnswerBytes));
}

void ListRequest::fail(const QString &cause)
{
    failure = cause;
    reply->abort(); // finishes the reply, which reports the failure
}

void ListRequest::onFinished()
{
    timer->stop();
    ListResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!failure.isEmpty()) {
        result.error = failure;
    } else if (status != 0 && status / 100 != 2) {
        result.error = QStringLiteral("HTTP status %1").arg(status);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isArray())
            result.error = QStringLiteral("Answer is not a JSON list");
        else
            result.items = document.array();
    }
    reply->disconnect(this);
    reply->deleteLater();
    reply = nullptr;
    emit finished(result);
}
