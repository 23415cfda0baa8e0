/*
 * Writes the body of a bulk request and sorts its answer into failures by receiver id. read()
 * first lets failureOfWhole() rule out a failed request or a body that is not an array, and only
 * then looks at single receivers. It walks the requested entries rather than the answered ones, so
 * a receiver left out is noticed and an unknown id is ignored. With wholeFailure empty, a receiver
 * missing from failures was accepted.
 */
#include "nmos/bulkanswer.h"

#include "nmos/httpfailure.h"
#include "nmos/requesttarget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace BulkAnswer {

namespace {

// One receiver's entry of the answer (bulk-response-schema.json) as a failure text; empty
// for a 2xx code.
QString entryFailure(const QJsonObject &entry, const QUrl &url)
{
    // A missing or non-numeric code reads as 0 and so counts as a failure; the integer division
    // accepts 200 to 299.
    const int code = entry.value(QLatin1String("code")).toInt();
    if (code / 100 == 2)
        return {};
    // The entry carries an error document's members beside its id.
    QJsonObject error = entry;
    if (!error.contains(QLatin1String("debug")))
        error.insert(QStringLiteral("debug"), QJsonValue::Null);
    return failureAt(url, httpFailureText(code, QJsonDocument(error).toJson()));
}

// The parsed answer is usable only when the returned text is empty.
QString failureOfWhole(const NmosReply::Result &result, const QUrl &url, QJsonDocument *answer)
{
    const QString failure = replyFailureText(result, url);
    if (!failure.isEmpty())
        return failure;
    QJsonParseError parseError;
    *answer = QJsonDocument::fromJson(result.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !answer->isArray())
        return failureAt(url, QStringLiteral("The bulk answer is not a JSON array"));
    return {};
}

} // namespace

QByteArray request(const QList<Entry> &entries)
{
    QJsonArray body;
    for (const Entry &entry : entries)
        body.append(QJsonObject {{QStringLiteral("id"), entry.receiverId},
                                 {QStringLiteral("params"), entry.params}});
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

bool meansNoBulk(int status)
{
    return status == 404 || status == 405 || status == 501;
}

Reading read(const NmosReply::Result &result, const QUrl &url, const QList<Entry> &entries)
{
    Reading reading;
    QJsonDocument answer;
    reading.wholeFailure = failureOfWhole(result, url, &answer);
    if (!reading.wholeFailure.isEmpty())
        return reading;
    QHash<QString, QJsonObject> byId;
    for (const QJsonValue &value : answer.array()) {
        const QJsonObject entry = value.toObject();
        // If an id occurs twice, the later entry counts. A value that is not an object lands under
        // an empty id.
        byId.insert(entry.value(QLatin1String("id")).toString(), entry);
    }
    for (const Entry &entry : entries) {
        const auto answered = byId.constFind(entry.receiverId);
        const QString text = answered == byId.constEnd()
            ? failureAt(url, QStringLiteral("The bulk answer says nothing of this receiver"))
            : entryFailure(*answered, url);
        if (!text.isEmpty())
            reading.failures.insert(entry.receiverId, text);
    }
    return reading;
}

} // namespace BulkAnswer
