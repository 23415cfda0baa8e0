#include "nmos/fallbackroute.h"

#include "nmos/nmosapi.h"

namespace {

int portOf(const QUrl &url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

bool FallbackRoute::unreachable(const NmosReply::Result &result)
{
    if (result.unreachable)
        return true;
    if (result.httpStatus != 0)
        return false;
    // The network layer's "no route to host" and "network unreachable" are its unknown
    // network error.
    return result.error == QNetworkReply::ConnectionRefusedError
        || result.error == QNetworkReply::HostNotFoundError
        || result.error == QNetworkReply::UnknownNetworkError;
}

QUrl FallbackRoute::at(const QUrl &url, const QString &nodeAddress, const QString &fallback)
{
    const QUrl listed = NmosApi::urlAt(nodeAddress, QStringLiteral("/"));
    const QUrl other = NmosApi::urlAt(fallback, QStringLiteral("/"));
    if (!listed.isValid() || !other.isValid()
        || url.host(QUrl::FullyDecoded)
                .compare(listed.host(QUrl::FullyDecoded), Qt::CaseInsensitive)
            != 0)
        return {};
    QUrl moved = url;
    moved.setHost(other.host(QUrl::FullyDecoded));
    if (url.scheme() == listed.scheme() && portOf(url) == portOf(listed)) {
        moved.setScheme(other.scheme());
        moved.setPort(other.port());
    }
    return moved;
}
