#pragma once

#include <QByteArray>
#include <QUrl>

// Which redirects an exchange follows. The IS-04 and IS-05 controller rules require a
// controller to follow a 301 of a GET or HEAD (APIs may answer a path without its trailing
// slash that way); 307 and 308 keep the method and are taken the same way. A redirect to
// another scheme, host or port could send a node's request to anywhere, and a PATCH or POST
// is never repeated elsewhere, so those stay unfollowed and their status is the answer.
namespace RedirectRule {

constexpr int maxHops = 3;

// The URL to ask next for an answer with this status and Location header to a request of
// this verb at from, hops redirects having been followed already; an empty URL when the
// answer is not a redirect to follow.
QUrl next(const QByteArray &verb, int status, const QUrl &from, const QByteArray &location,
          int hops);

} // namespace RedirectRule
