#pragma once

#include "httpserver.h"

#include <QStringList>
#include <QUrl>

class NodeModel;

// The IS-04 Node API of one node, in the versions it serves: "self", the resource lists and each
// resource by id.
class NodeApi
{
public:
    explicit NodeApi(const NodeModel &model);

    // segments: the path below /x-nmos/node/<version>/, split at "/"; base: the node as the
    // client addressed it.
    HttpResponse handle(const HttpRequest &request, const QStringList &segments, const QUrl &base,
                        const QString &version) const;

private:
    const NodeModel &model;
};
