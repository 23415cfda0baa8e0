#include "nmos/httpfailure.h"

#include "nmos/requesttarget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

constexpr int maxDetailChars = 200;

// Whatever a node writes becomes one short line of a message box.
QString readable(const QString &text)
{
    const QString line = text.simplified();
    if (line.size() <= maxDetailChars)
        return line;
    return line.left(maxDetailChars - 1) + QChar(0x2026);
}

} // namespace

QString httpFailureText(int status, const QByteArray &body)
{
    const QString head = QStringLiteral("HTTP status %1").arg(status);
    QJsonParseError parseError;
    const QJsonObject error = QJsonDocument::fromJson(body, &parseError).object();
    // "code", "error" and "debug" are all required; "debug" may be null.
    const QJsonValue code = error.value(QLatin1String("code"));
    const QJsonValue text = error.value(QLatin1String("error"));
    const QJsonValue debug = error.value(QLatin1String("debug"));
    if (parseError.error != QJsonParseError::NoError || !code.isDouble() || !text.isString()
        || !(debug.isString() || debug.isNull()) || readable(text.toString()).isEmpty())
        return head;
    QString detail = head + QLatin1String(": ") + readable(text.toString());
    const QString debugText = readable(debug.toString());
    if (!debugText.isEmpty())
        detail += QLatin1String(" (") + debugText + QLatin1Char(')');
    return detail;
}

QString replyFailureText(const NmosReply::Result &result, const QUrl &target)
{
    const int status = result.httpStatus;
    if (result.ok() && status / 100 == 2)
        return {};
    QString cause;
    if (status < 300) {
        cause = result.ok() ? httpFailureText(status, result.body) : result.errorText;
    } else {
        cause = httpFailureText(status, result.body);
        // Below 400 the status is no error of its own, so any error came after it.
        if (result.cutShort || (!result.ok() && status < 400))
            cause += QLatin1String(" (cut short: ") + result.errorText + QLatin1Char(')');
    }
    return target.isEmpty() ? cause : failureAt(target, cause);
}
