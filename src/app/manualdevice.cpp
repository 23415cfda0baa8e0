#include "app/manualdevice.h"

#include "nmos/nmosapi.h"
#include "nmos/nodeaddress.h"

#include <QCoreApplication>

namespace {

constexpr int maxShownChars = 80;
const QLatin1String httpPrefix("http://");

// The typed text without its scheme; *https tells which one it had.
QString withoutScheme(const QString &text, bool *https)
{
    *https = text.startsWith(NmosApi::httpsPrefix, Qt::CaseInsensitive);
    if (*https)
        return text.mid(NmosApi::httpsPrefix.size());
    return text.startsWith(httpPrefix, Qt::CaseInsensitive) ? text.mid(httpPrefix.size()) : text;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ManualDevice", text);
}

} // namespace

std::optional<ManualDevice> ManualDevice::fromTyped(const QString &typed, int port,
                                                    QString *errorText)
{
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        *errorText = tr("No address entered.");
        return std::nullopt;
    }
    bool https = false;
    QString rest = withoutScheme(text, &https);
    // A URL's root path, as a browser's address bar shows it.
    if (rest.endsWith(QLatin1Char('/')) && text.size() > rest.size())
        rest.chop(1);
    const NodeAddress address = NodeAddress::fromText(rest);
    if (address.isNull()) {
        // An 81-character text is shown as its first 79 and an ellipsis, 80 in all.
        QString shown = text;
        if (shown.size() > maxShownChars)
            shown = shown.left(maxShownChars - 1) + QChar(0x2026);
        *errorText = tr("\"%1\" is not a node address (host, host:port, IPv6 address or "
                        "[IPv6]:port, optionally after http:// or https://).")
                         .arg(shown);
        return std::nullopt;
    }
    ManualDevice device;
    device.address = (https ? QString(NmosApi::httpsPrefix) : QString()) + address.host();
    device.port = address.port() >= 0 ? address.port() : port;
    return device;
}

QString ManualDevice::nodeAddress() const
{
    bool https = false;
    const NodeAddress host = NodeAddress::fromText(withoutScheme(address, &https));
    if (host.isNull() || host.port() >= 0)
        return {};
    const QString hostPort = NodeAddress(host.host(), port).toString();
    return https ? NmosApi::httpsPrefix + hostPort : hostPort;
}
