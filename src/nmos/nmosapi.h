#pragma once

#include "nmos/nodeaddress.h"
#include "nmos/nodeapiversion.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QUrl>

// URLs of a node's APIs. A node address is host or host:port for a node spoken to over
// http, or "https://" followed by host or host:port for one spoken to over https.
namespace NmosApi {

inline const QLatin1String httpsPrefix("https://");

// The address as the operator reads it: host or host:port, without the scheme.
inline QString displayAddress(const QString &address)
{
    return address.startsWith(httpsPrefix) ? address.mid(httpsPrefix.size()) : address;
}

// The node address of a URL at the node, such as the self URL discovery fetched: the host
// and port as NodeAddress writes them, after "https://" for a node spoken to over https.
inline QString addressOf(const QUrl &url)
{
    const QString hostPort = NodeAddress(url.host(QUrl::FullyDecoded), url.port()).toString();
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        ? httpsPrefix + hostPort
        : hostPort;
}

// The Node API version in a URL at the node ("/x-nmos/node/<version>/..."); empty when the
// path names none.
inline QString nodeApiVersion(const QUrl &url)
{
    const QStringList segments = url.path().split(QLatin1Char('/'));
    const int node = segments.indexOf(QLatin1String("node"));
    return node > 0 && segments.at(node - 1) == QLatin1String("x-nmos") ? segments.value(node + 1)
                                                                        : QString();
}

// The URL of an encoded path at a node address; invalid when the address names no node.
inline QUrl urlAt(const QString &address, const QString &encodedPath)
{
    const bool https = address.startsWith(httpsPrefix);
    const NodeAddress node
        = NodeAddress::fromText(https ? address.mid(httpsPrefix.size()) : address);
    return node.url(https ? QStringLiteral("https") : QStringLiteral("http"), encodedPath);
}

// The Node API's listing of the versions it serves.
inline QUrl nodeVersionsUrl(const QString &address)
{
    return urlAt(address, QStringLiteral("/x-nmos/node/"));
}

// A resource list of the Node API in a version, e.g. "v1.3" and "/senders/".
inline QUrl nodeUrl(const QString &address, const QString &version, QLatin1String resource)
{
    return urlAt(address, QLatin1String("/x-nmos/node/") + version + resource);
}

// The same in the version the node is spoken to in.
inline QUrl nodeUrl(const QString &address, QLatin1String resource)
{
    return nodeUrl(address, NodeApiVersion::of(address), resource);
}

// An IS-04 resource id (resource_core.json "id" pattern,
// ^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$). Ids come from the
// network and go into URL paths; anything else is not taken for one. Checked character by
// character: a node may list a hundred thousand resources, and a regular expression took
// half a microsecond each.
inline bool isResourceId(const QString &id)
{
    if (id.size() != 36)
        return false;
    for (int i = 0; i < id.size(); ++i) {
        const char16_t c = id.at(i).unicode();
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        bool fits = hex;
        if (i == 8 || i == 13 || i == 18 || i == 23)
            fits = c == u'-';
        else if (i == 14)
            fits = c >= u'1' && c <= u'5';
        else if (i == 19)
            fits = c == u'8' || c == u'9' || c == u'a' || c == u'b';
        if (!fits)
            return false;
    }
    return true;
}

} // namespace NmosApi
