#pragma once

#include <QLatin1String>
#include <QString>
#include <QUrl>

// Where a device's Connection API (IS-05 v1.1 or v1.0) is: the base URL its controls name,
// or, for a device that names none, the node address's v1.1 API.
namespace ConnectionBase {

// The base ending in "/" (the href may come with or without it); an empty URL, with the
// reason, for an href that is not http or https.
QUrl of(const QString &connectionApi, const QString &nodeAddress, QString *errorText);

// "<base>single/<endpoints>/<id>/<resource>"; the id is one encoded path segment whatever
// it holds.
QUrl endpointUrl(const QUrl &base, QLatin1String endpoints, const QString &id,
                 QLatin1String resource);

// "<base>bulk/receivers", without a trailing slash: the IS-05 controller rules for requests
// other than GET and HEAD.
QUrl bulkReceiversUrl(const QUrl &base);

} // namespace ConnectionBase
