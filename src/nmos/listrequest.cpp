/*
 * Sends the GET on construction and emits its outcome as a ListResult, whose error comes from the
 * exchange or, when that went well, from reading the body as an array.
 */
#include "nmos/listrequest.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosreply.h"
#include "nmos/resourcelist.h"

namespace {

ListResult listOf(const NmosReply::Result &reply)
{
    ListResult result;
    result.error = replyFailureText(reply);
    if (result.error.isEmpty())
        result.items = jsonArrayOf(reply.body, &result.error);
    return result;
}

} // namespace

ListRequest::ListRequest(QNetworkAccessManager *manager, const QUrl &url, QObject *parent)
    : QObject(parent)
{
    auto *reply = NmosReply::get(manager, url, NmosReply::listLimit, this);
    connect(reply, &NmosReply::finished, this,
            [this](const NmosReply::Result &result) { emit finished(listOf(result)); });
}
