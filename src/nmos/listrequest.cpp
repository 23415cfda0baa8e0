#include "nmos/listrequest.h"

#include "nmos/nmosclient.h"
#include "nmos/nmosreply.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

namespace {

ListResult listOf(const NmosReply::Result &reply)
{
    ListResult result;
    if (reply.httpStatus != 0 && reply.httpStatus / 100 != 2) {
        result.error = QStringLiteral("HTTP status %1").arg(reply.httpStatus);
    } else if (!reply.ok()) {
        result.error = reply.errorText;
    } else {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isArray())
            result.error = QStringLiteral("Answer is not a JSON list");
        else
            result.items = document.array();
    }
    return result;
}

} // namespace

ListRequest::ListRequest(QNetworkAccessManager *manager, const QString &url, QObject *parent)
    : QObject(parent)
{
    const QUrl target = QUrl::fromUserInput(NmosClient::normalizeUrl(url));
    auto *reply = NmosReply::get(manager, target, NmosReply::listLimit, this);
    connect(reply, &NmosReply::finished, this,
            [this](const NmosReply::Result &result) { emit finished(listOf(result)); });
}
