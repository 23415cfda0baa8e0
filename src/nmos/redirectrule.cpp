#include "nmos/redirectrule.h"

namespace {

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

QUrl RedirectRule::next(const QByteArray &verb, int status, const QUrl &from,
                        const QByteArray &location, int hops)
{
    const bool followedStatus = status == 301 || status == 307 || status == 308;
    if (!followedStatus || (verb != "GET" && verb != "HEAD") || hops >= maxHops
        || location.isEmpty())
        return {};
    // RFC 7231 section 7.1.2: the Location may be relative to the request's URL.
    const QUrl target = from.resolved(QUrl(QString::fromUtf8(location), QUrl::StrictMode));
    if (!target.isValid() || target.scheme() != from.scheme()
        || target.host().compare(from.host(), Qt::CaseInsensitive) != 0
        || portOf(target) != portOf(from))
        return {};
    return target;
}
