#pragma once

#include "httpserver.h"

#include <QStringList>
#include <QUrl>

class NodeModel;

// The IS-04 v1.3 Node API of one node: "self", the resource lists and each resource by id.
class NodeApi
{
public:
    explicit NodeApi(const NodeModel &model);

    // segments: the path below /x-nmos/node/v1.3/, split at "/"; base: the node as the
    // client addressed it.
    HttpResponse handle(const HttpRequest &request, const QStringList &segments,
                        const QUrl &base) const;

private:
    const NodeModel &model;
};
