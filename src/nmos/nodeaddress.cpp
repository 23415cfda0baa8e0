#include "nmos/nodeaddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

bool isIpv6(const QString &text)
{
    // RFC 6874 section 2: a zone id is one or more unreserved characters.
    static const QRegularExpression zone(QStringLiteral("^[A-Za-z0-9._~-]+$"));
    const int percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0 && !zone.match(text.mid(percent + 1)).hasMatch())
        return false;
    QHostAddress address;
    return text.contains(QLatin1Char(':')) && address.setAddress(text)
        && address.protocol() == QAbstractSocket::IPv6Protocol;
}

// A DNS name or an IPv4 address: dot-separated labels of letters, digits, hyphens and
// underscores (RFC 1123 section 2.1, with the underscores that some LANs use).
bool isHostName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral(
        "^[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}[A-Za-z0-9_])?(\\.[A-Za-z0-9_]([A-Za-z0-9_-]{0,61}"
        "[A-Za-z0-9_])?)*\\.?$"));
    return text.size() <= 253 && name.match(text).hasMatch();
}

// A TCP port in decimal digits only: no sign, no blanks, nothing after it.
int portOf(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return -1;
    const int port = text.toInt();
    return port >= 1 && port <= 65535 ? port : -1;
}

} // namespace

NodeAddress::NodeAddress(const QString &host, int port) : hostName(host), portNumber(port) { }

NodeAddress NodeAddress::fromText(const QString &text)
{
    // An IPv6 address in whole is a host without a port, even when its last group is decimal.
    if (isIpv6(text))
        return {text, -1};

    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        const QString inside = text.mid(1, close - 1);
        if (close < 0 || !isIpv6(inside))
            return {};
        const QString rest = text.mid(close + 1);
        if (rest.isEmpty())
            return {inside, -1};
        const int port = rest.startsWith(QLatin1Char(':')) ? portOf(rest.mid(1)) : -1;
        return port < 0 ? NodeAddress() : NodeAddress(inside, port);
    }

    const int colon = text.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? text : text.left(colon);
    if (!isHostName(host))
        return {};
    if (colon < 0)
        return {host, -1};
    const int port = portOf(text.mid(colon + 1));
    return port < 0 ? NodeAddress() : NodeAddress(host, port);
}

QString NodeAddress::toString() const
{
    if (isNull())
        return {};
    const QString host = hostName.contains(QLatin1Char(':'))
        ? QLatin1Char('[') + hostName + QLatin1Char(']')
        : hostName;
    return portNumber < 0 ? host : host + QLatin1Char(':') + QString::number(portNumber);
}

QUrl NodeAddress::url(const QString &scheme, const QString &encodedPath) const
{
    if (isNull())
        return {};
    QUrl url;
    url.setScheme(scheme);
    url.setHost(hostName);
    url.setPort(portNumber);
    url.setPath(encodedPath, QUrl::StrictMode);
    return url;
}
