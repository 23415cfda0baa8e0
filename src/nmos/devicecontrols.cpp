/*
 * Picks from a device's controls the Connection API to patch it through. One pass over the array
 * keeps the best-ranked usable href; the outcome starts as Unnamed, becomes NotControllable once
 * the array holds anything, and Named once a control proves usable.
 */
#include "nmos/devicecontrols.h"

#include "nmos/nmosfields.h"

#include <QJsonObject>
#include <QStringList>

namespace {

// Highest first: the first one a device names wins.
const QStringList spokenVersions = {QStringLiteral("v1.1"), QStringLiteral("v1.0")};
const QLatin1String typePrefix("urn:x-nmos:control:sr-ctrl/");

bool isUsableHref(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

ConnectionControl connectionControlOf(const QJsonArray &controls)
{
    ConnectionControl result;
    if (controls.isEmpty())
        return result;

    result.kind = ConnectionControl::Kind::NotControllable;
    // One past the last rank, so either version beats it. If v1.0 (rank 1) comes before v1.1 (rank
    // 0), the second replaces the first; a repeated version is skipped, so its first usable href
    // stays.
    int bestRank = spokenVersions.size();
    QString refusedHref;
    for (const QJsonValue &value : controls) {
        const QJsonObject control = value.toObject();
        const QString type = control.value(NmosField::type).toString();
        if (!type.startsWith(typePrefix))
            continue;
        const int rank = spokenVersions.indexOf(type.mid(typePrefix.size()));
        if (rank < 0 || rank >= bestRank)
            continue;
        const QString text = control.value(NmosField::href).toString();
        const QUrl href(text, QUrl::StrictMode);
        if (!isUsableHref(href)) {
            // bestRank is left alone, so a later control of the same or a lower version can still
            // be chosen.
            refusedHref = text;
            continue;
        }
        bestRank = rank;
        result.kind = ConnectionControl::Kind::Named;
        result.href = href;
        result.version = spokenVersions.at(rank);
    }
    if (result.kind == ConnectionControl::Kind::NotControllable) {
        result.problem = refusedHref.isNull()
            ? QStringLiteral("The device names no Connection API")
            : QStringLiteral("The device's Connection API \"%1\" is not an http or https URL")
                  .arg(refusedHref);
    }
    return result;
}
