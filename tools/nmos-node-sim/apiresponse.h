#pragma once

#include "httpserver.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Replies in the form both NMOS APIs use: compact JSON, and errors as
// {"code", "error", "debug"} (IS-04 and IS-05 error.json).
namespace ApiResponse {

HttpResponse json(const QJsonValue &value, int status = 200);
QJsonObject errorBody(int status, const QString &error, const QString &debug = QString());
HttpResponse error(int status, const QString &error, const QString &debug = QString());
// 405 with the "Allow" header naming what the resource accepts.
HttpResponse methodNotAllowed(const QByteArray &allowed);

} // namespace ApiResponse
