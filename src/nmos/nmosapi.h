#pragma once

#include <QLatin1String>
#include <QString>

// URLs of a node's APIs. The node address (host or host:port) goes in unchanged.
namespace NmosApi {

// A resource list of the Node API (IS-04 v1.3), e.g. "/senders/".
inline QString nodeUrl(const QString &address, QLatin1String resource)
{
    return QStringLiteral("http://%1/x-nmos/node/v1.3").arg(address) + resource;
}

// The staged endpoint of one sender or receiver of the Connection API (IS-05 v1.1);
// endpoints is "senders" or "receivers".
inline QString stagedUrl(const QString &address, QLatin1String endpoints, const QString &id)
{
    return QStringLiteral("http://%1/x-nmos/connection/v1.1/single/").arg(address) + endpoints
        + QLatin1Char('/') + id + QLatin1String("/staged");
}

} // namespace NmosApi
