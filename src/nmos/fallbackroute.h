#pragma once

#include "nmos/nmosreply.h"

#include <QString>
#include <QUrl>

// Where a request that its node's address did not take goes next: the same request at one of
// the node's fallback addresses.
namespace FallbackRoute {

// No node took the connection: refused, no route to the host, a name that resolves to no
// host, or nothing accepted within the connect timeout. An HTTP status, a cut-off answer or a
// refused certificate came from a node, and another address would meet the same node.
bool unreachable(const NmosReply::Result &result);

// The URL at the fallback address instead of the node address: the host replaced, and the
// scheme and port as well where they are the node address's own (a Connection API its controls
// name at another port of the same host keeps that port). Empty when the URL names another
// host than the node address does: an href elsewhere is not the node's to move.
QUrl at(const QUrl &url, const QString &nodeAddress, const QString &fallback);

} // namespace FallbackRoute
