#include "nmos/listrequest.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosclient.h"
#include "nmos/nmosreply.h"
#include "nmos/resourcelist.h"

#include <QUrl>

namespace {

ListResult listOf(const NmosReply::Result &reply)
{
    ListResult result;
    if (reply.httpStatus != 0 && reply.httpStatus / 100 != 2) {
        result.error = httpFailureText(reply.httpStatus, reply.body);
    } else if (!reply.ok()) {
        result.error = reply.errorText;
    } else {
        result.items = jsonArrayOf(reply.body, &result.error);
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
