/*
 * Turns feed bytes into an UpdateFeed through three gates: valid JSON, an object at the top, both
 * strings present. *feed is written only after the last gate, so a failure leaves the caller's
 * values alone.
 */
#include "updatefeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace VmUtil {

bool parseUpdateFeed(const QByteArray &document, UpdateFeed *feed, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return false;
    }
    if (!json.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonObject object = json.object();
    const QString version = object.value(QLatin1String("version")).toString();
    const QString download = object.value(QLatin1String("download")).toString();
    // toString() gives an empty string for an absent key or a non-string value, so {"version": 8}
    // is reported as missing too.
    if (version.isEmpty() || download.isEmpty()) {
        *error = QStringLiteral("\"version\" or \"download\" missing");
        return false;
    }
    feed->version = version;
    feed->download = download;
    return true;
}

} // namespace VmUtil
