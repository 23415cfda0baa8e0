#pragma once

#include <QString>

// The host and port under which a node's APIs are reached: typed by the operator as host,
// host:port, an IPv6 address (with an optional %zone) or [IPv6]:port, or built by discovery
// from a resolved address and a port.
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

    // "host", "host:port", an IPv6 address in brackets: text that reads back the same way,
    // for the URL templates of the client. Empty for a null address.
    QString toString() const;

private:
    QString hostName;
    int portNumber = -1;
};
