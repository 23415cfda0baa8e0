#include "nmos/resourcelist.h"

#include "nmos/nmosapi.h"
#include "nmos/nmosfields.h"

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
    const auto idOf
        = [&list](int i) { return list.at(i).toObject().value(NmosField::id).toString(); };
    ResourceList result;
    int i = 0;
    while (i < list.size() && NmosApi::isResourceId(idOf(i)))
        ++i;
    // The usual case shares the list instead of copying it, 17 MB for 100,000 senders.
    if (i == list.size()) {
        result.resources = list;
        return result;
    }
    for (int kept = 0; kept < i; ++kept)
        result.resources.append(list.at(kept));
    for (; i < list.size(); ++i) {
        const QString id = idOf(i);
        if (NmosApi::isResourceId(id))
            result.resources.append(list.at(i));
        else if (result.skipped++ == 0)
            result.firstSkipped = id;
    }
    return result;
}
