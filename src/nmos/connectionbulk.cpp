#include "nmos/nmosclient.h"

#include "nmos/connectionbase.h"
#include "nmos/httpfailure.h"
#include "nmos/nmoslogging.h"
#include "nmos/requesttarget.h"

#include <QJsonDocument>
#include <QJsonParseError>

// The Connection API's bulk interface (IS-05 v1.1 and v1.0 alike): several receivers of one
// device staged in one request, as the IS-05 controller rules recommend.

namespace {

QString baseText(const NmosClient::ReceiverInfo &receiver)
{
    return ConnectionBase::of(receiver.connectionApi, receiver.address, nullptr).toString();
}

// ConnectionAPI.raml: a device without the bulk interface answers 404, or 405 or 501 for a
// POST it does not implement.
bool meansNoBulk(int status)
{
    return status == 404 || status == 405 || status == 501;
}

// One receiver's entry of the answer (bulk-response-schema.json) as a failure text; empty
// for a 2xx code.
QString entryFailure(const QJsonObject &entry, const QUrl &url)
{
    const int code = entry.value(QLatin1String("code")).toInt();
    if (code / 100 == 2)
        return {};
    // The entry carries an error document's members beside its id.
    QJsonObject error = entry;
    if (!error.contains(QLatin1String("debug")))
        error.insert(QStringLiteral("debug"), QJsonValue::Null);
    return failureAt(url, httpFailureText(code, QJsonDocument(error).toJson()));
}

} // namespace

void NmosClient::prefetchConnectionApi(const ReceiverInfo &receiver)
{
    const QString base = baseText(receiver);
    if (!base.isEmpty())
        prefetch(base, NmosReply::documentLimit);
}

bool NmosClient::offersBulk(const ReceiverInfo &receiver)
{
    const QString base = baseText(receiver);
    if (base.isEmpty())
        return false;
    int status = 0;
    const QByteArray body = commandGet(base, NmosReply::documentLimit, &status, nullptr);
    if (status / 100 != 2)
        return false;
    const QJsonArray listed = QJsonDocument::fromJson(body).array();
    return listed.contains(QJsonValue(QStringLiteral("bulk/")))
        || listed.contains(QJsonValue(QStringLiteral("bulk")));
}

bool NmosClient::bulkStageReceivers(const ReceiverInfo &receiver, const QList<BulkPatch> &patches,
                                    QHash<QString, QString> *failures, QString *errorText,
                                    bool *unsupported)
{
    *unsupported = false;
    const QUrl base = ConnectionBase::of(receiver.connectionApi, receiver.address, errorText);
    if (base.isEmpty())
        return false;
    // No trailing slash: the IS-05 controller rules for requests other than GET and HEAD.
    const QUrl url(base.toString() + QLatin1String("bulk/receivers"), QUrl::TolerantMode);
    QJsonArray request;
    for (const BulkPatch &patch : patches)
        request.append(QJsonObject {{QStringLiteral("id"), patch.receiverId},
                                    {QStringLiteral("params"), patch.params}});
    const NmosReply::Result result = blockingPost(
        networkManager(), url, QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (meansNoBulk(result.httpStatus)) {
        qCInfo(lcNmos).noquote() << "No bulk interface at" << url.toString() << "- HTTP status"
                                 << result.httpStatus << "; patching one by one";
        *unsupported = true;
        return false;
    }
    QString failure;
    if (!result.ok())
        failure = result.httpStatus >= 400 ? httpFailureText(result.httpStatus, result.body)
                                           : result.errorText;
    else if (result.httpStatus / 100 != 2)
        failure = QStringLiteral("HTTP status %1").arg(result.httpStatus);
    QJsonParseError parseError;
    const QJsonDocument answer = QJsonDocument::fromJson(result.body, &parseError);
    if (failure.isEmpty() && (parseError.error != QJsonParseError::NoError || !answer.isArray()))
        failure = QStringLiteral("The bulk answer is not a JSON array");
    if (!failure.isEmpty()) {
        if (errorText)
            *errorText = failureAt(url, failure);
        return false;
    }

    QHash<QString, QJsonObject> entries;
    for (const QJsonValue &value : answer.array()) {
        const QJsonObject entry = value.toObject();
        entries.insert(entry.value(QLatin1String("id")).toString(), entry);
    }
    for (const BulkPatch &patch : patches) {
        const auto entry = entries.constFind(patch.receiverId);
        const QString text = entry == entries.constEnd()
            ? failureAt(url, QStringLiteral("The bulk answer says nothing of this receiver"))
            : entryFailure(*entry, url);
        if (!text.isEmpty())
            failures->insert(patch.receiverId, text);
    }
    return true;
}
