/*
 * Answers Node API requests by the number of path segments: none gives the base listing, one gives
 * self or a collection, two a single resource, and three the receiver target. The content comes
 * from the node model, held by reference, so the model has to outlive this object. HEAD is treated
 * like GET here, and each branch checks the method itself because the allowed ones differ.
 */
#include "nodeapi.h"

#include "apiresponse.h"
#include "nodemodel.h"

#include <QJsonArray>

#include <algorithm>
#include <array>

namespace {

struct Collection
{
    const char *name;
    ResourceKind kind;
};

// The base listing follows this order, and the same names are matched against the first path
// segment, so an entry added here is both listed and routed.
const std::array<Collection, 5> collections = {{
    {"sources", ResourceKind::Source},
    {"flows", ResourceKind::Flow},
    {"devices", ResourceKind::Device},
    {"senders", ResourceKind::Sender},
    {"receivers", ResourceKind::Receiver},
}};

} // namespace

NodeApi::NodeApi(const NodeModel &model) : model(model) { }

HttpResponse NodeApi::handle(const HttpRequest &request, const QStringList &segments,
                             const QUrl &base, const QString &version) const
{
    const bool read = request.method == "GET" || request.method == "HEAD";
    if (segments.isEmpty()) {
        if (!read)
            return ApiResponse::methodNotAllowed("GET, HEAD, OPTIONS");
        QJsonArray paths {QStringLiteral("self/")};
        for (const Collection &collection : collections)
            paths.append(QLatin1String(collection.name) + QLatin1Char('/'));
        return ApiResponse::json(paths);
    }
    if (segments.size() == 1 && segments.first() == QLatin1String("self")) {
        if (!read)
            return ApiResponse::methodNotAllowed("GET, HEAD, OPTIONS");
        return ApiResponse::json(model.self(base));
    }
    const auto collection
        = std::find_if(collections.begin(), collections.end(), [&segments](const Collection &c) {
              return segments.first() == QLatin1String(c.name);
          });
    // Has to come before the iterator is used below. A path such as self/x also ends here, because
    // self is not among the collections.
    if (collection == collections.end() || segments.size() > 3)
        return ApiResponse::error(404, QStringLiteral("Not found"));

    if (segments.size() == 1) {
        if (!read)
            return ApiResponse::methodNotAllowed("GET, HEAD, OPTIONS");
        return ApiResponse::json(model.list(collection->kind, base, version));
    }
    // The lookup precedes the method check, so a DELETE of an unknown id gets 404, and of a known
    // one 405. An empty object stands for an id that was not found.
    const QJsonObject resource = model.find(collection->kind, segments.at(1), base, version);
    if (resource.isEmpty())
        return ApiResponse::error(404, QStringLiteral("No such resource"), segments.at(1));
    if (segments.size() == 3) {
        // Of the three-segment paths, just receivers/<id>/target goes on; senders/<id>/target gets
        // 404 even when the sender exists.
        if (collection->kind != ResourceKind::Receiver || segments.at(2) != QLatin1String("target"))
            return ApiResponse::error(404, QStringLiteral("Not found"));
        if (request.method != "PUT")
            return ApiResponse::methodNotAllowed("PUT, OPTIONS");
        // IS-04 v1.3 NodeAPI.raml, receiver target PUT 501: deprecated, and the Connection
        // API does the job.
        return ApiResponse::error(501, QStringLiteral("Not implemented: use the Connection API"),
                                  QStringLiteral("PATCH %1single/receivers/%2/staged")
                                      .arg(model.connectionApiPath(), segments.at(1)));
    }
    if (!read)
        return ApiResponse::methodNotAllowed("GET, HEAD, OPTIONS");
    return ApiResponse::json(resource);
}
