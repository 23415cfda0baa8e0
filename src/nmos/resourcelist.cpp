#include "nmos/resourcelist.h"

#include "nmos/nmosapi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

QJsonArray jsonArrayOf(const QByteArray &body, QString *problem)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isArray())
        return document.array();
    if (problem)
        *problem = parseError.error != QJsonParseError::NoError
            ? QStringLiteral("Answer is not JSON")
            : QStringLiteral("Answer is not a JSON array");
    return {};
}

// A resource whose id is not an IS-04 id could smuggle path characters into a later URL; it
// is left out as if the node had not listed it.
ResourceList resourcesWithIds(const QJsonArray &list)
{
    ResourceList result;
    for (const QJsonValue &resource : list) {
        const QString id = resource.toObject().value(QLatin1String("id")).toString();
        if (NmosApi::isResourceId(id))
            result.resources.append(resource);
        else if (result.skipped++ == 0)
            result.firstSkipped = id;
    }
    return result;
}
