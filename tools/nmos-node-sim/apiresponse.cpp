/*
 * Builds the simulator's JSON replies. Successes and errors go through the same serialiser, and
 * the error body can also be had as a bare object, which lets a caller place it inside a larger
 * reply instead of sending it on its own.
 */
#include "apiresponse.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace ApiResponse {

HttpResponse json(const QJsonValue &value, int status)
{
    QByteArray body;
    if (value.isObject()) {
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // QJsonDocument holds only objects and arrays: write the value as the only item of
        // an array and take the brackets off.
        body = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
        // For the string abc the array text is ["abc"], and cutting one character off each end
        // leaves "abc" with its quotes.
        body = body.mid(1, body.size() - 2);
    }
    return HttpResponse::json(body, status);
}

QJsonObject errorBody(int status, const QString &error, const QString &debug)
{
    // An empty debug text becomes JSON null, so the key is present either way.
    return {{QStringLiteral("code"), status},
            {QStringLiteral("error"), error},
            {QStringLiteral("debug"), debug.isEmpty() ? QJsonValue() : QJsonValue(debug)}};
}

HttpResponse error(int status, const QString &error, const QString &debug)
{
    return json(errorBody(status, error, debug), status);
}

HttpResponse methodNotAllowed(const QByteArray &allowed)
{
    // The allowed methods appear twice, in the debug text for people and in the header for
    // clients, both from the same argument.
    HttpResponse response
        = error(405, QStringLiteral("Method not allowed"),
                QStringLiteral("This resource accepts %1").arg(QString::fromLatin1(allowed)));
    response.addHeader("Allow", allowed);
    return response;
}

} // namespace ApiResponse
