#pragma once

#include "httpserver.h"

#include <QStringList>

class QuerySubscriptions;
class RegistryStore;

// The IS-04 v1.3 Query API of the simulated registry: the resource lists with paging
// ("APIs - Query Parameters", Pagination) and each resource by id; the subscriptions are
// QuerySubscriptions'.
class QueryApi
{
public:
    QueryApi(const RegistryStore &store, QuerySubscriptions &subscriptions, int pageLimit);

    // segments: the path below /x-nmos/query/v1.3/, split at "/"; host and port as the client
    // named them (its Host header).
    HttpResponse handle(const HttpRequest &request, const QStringList &segments,
                        const QString &hostAndPort) const;

private:
    HttpResponse list(const HttpRequest &request, const QString &collection,
                      const QString &origin) const;

    const RegistryStore &store;
    QuerySubscriptions &subscriptions;
    int pageLimit;
};
