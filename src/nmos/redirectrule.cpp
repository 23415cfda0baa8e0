/*
 * Decides from an answer's status, verb and hop count, then from its Location resolved against the
 * request's URL, whether the same scheme, host and port are asked again.
 */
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
    const QUrl given(QString::fromUtf8(location), QUrl::StrictMode);
    if (!given.isValid())
        return {};
    // An absolute Location comes through unchanged, which is why the origin is compared after
    // resolving.
    const QUrl target = from.resolved(given);
    if (!target.isValid() || !target.userInfo().isEmpty() || target.scheme() != from.scheme()
        || target.host().compare(from.host(), Qt::CaseInsensitive) != 0
        || portOf(target) != portOf(from))
        return {};
    return target;
}
