#pragma once

#include <QString>
#include <QUrl>

// The host and port under which a node's APIs are reached: typed by the operator as host,
// host:port, an IPv6 address (with an optional %zone) or [IPv6]:port, or built by discovery
// from a resolved address and a port. The one rule for IPv6: an address in whole is a host
// without a port, even when its last group is decimal; a port needs the brackets.
class NodeAddress
{
public:
    NodeAddress() = default;
    // A host (an IPv6 address without brackets, a zone allowed) and a port, -1 for none;
    // nothing is parsed out of the host.
    NodeAddress(const QString &host, int port);

    // The address an operator's text names; a null address when the text is anything else,
    // such as a URL, a path or a host with more than a port after it.
    static NodeAddress fromText(const QString &text);

    bool isNull() const { return hostName.isEmpty(); }
    QString host() const { return hostName; }
    int port() const { return portNumber; }

    // "host", "host:port", an IPv6 address in brackets: text that reads back the same way.
    // Empty for a null address.
    QString toString() const;

    // The URL of an encoded path at this address over "http" or "https": an IPv6 host in
    // brackets, its zone written "%25zone" (RFC 6874 section 2). Invalid for a null address.
    QUrl url(const QString &scheme, const QString &encodedPath) const;

private:
    QString hostName;
    int portNumber = -1;
};
