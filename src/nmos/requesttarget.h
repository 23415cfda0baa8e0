#pragma once

#include "nmos/nodeaddress.h"

#include <QString>
#include <QUrl>

// Failure texts name where the request went, "host:port: cause", the port written out even
// where the scheme implies it: a device's Connection API may be on another host or port than
// its node.
inline QString requestTarget(const QUrl &url)
{
    const int defaultPort = url.scheme() == QLatin1String("https") ? 443 : 80;
    return NodeAddress(url.host(QUrl::FullyDecoded), url.port(defaultPort)).toString();
}

inline QString failureAt(const QUrl &url, const QString &cause)
{
    const QString target = requestTarget(url);
    return target.isEmpty() ? cause : target + QLatin1String(": ") + cause;
}
