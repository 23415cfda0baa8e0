#pragma once

#include "nmos/nmosreply.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

// A POST /bulk/receivers of the Connection API (IS-05 v1.1 and v1.0 alike) and its answer.
namespace BulkAnswer {

struct Entry
{
    QString receiverId;
    QJsonObject params;
};

// The request body: each receiver's id with its params.
QByteArray request(const QList<Entry> &entries);

// ConnectionAPI.raml: a device without the bulk interface answers 404, or 405 or 501 for a
// POST it does not implement.
bool meansNoBulk(int status);

struct Reading
{
    // The request failed as a whole ("host:port: cause"); failures is then empty.
    QString wholeFailure;
    // Each receiver that refused its params, or that the answer left out, by id.
    QHash<QString, QString> failures;
};

// The answer to the request of these entries at url.
Reading read(const NmosReply::Result &result, const QUrl &url, const QList<Entry> &entries);

} // namespace BulkAnswer
