#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The Node API (IS-04) versions the product speaks, and which one each node is spoken to in.
// A node is known by its node address; every request to it (lists, look-ups, status lines)
// uses the version learnt for it last.
namespace NodeApiVersion {

// "v1.0" to "v1.3", lowest first.
const QStringList &spoken();
// The version of the requests to a node nothing has been learnt of.
QString fallback();

// The highest version spoken here among those offered ("v1.2", or "v1.2/" as the
// "/x-nmos/node/" listing writes it); empty when none is. Compared as QVersionNumber.
QString highestOf(const QStringList &offered);
// The highest version spoken here in an "api_ver" TXT value (IS-04 v1.3 "Discovery: DNS-SD",
// a comma-separated list); a node without the record, or with an empty one, speaks v1.0.
QString ofApiVer(const QString &apiVer, bool present);
// The version to speak to a node by its answer to a GET of "/x-nmos/node/": the highest
// spoken one it lists, empty when it lists none spoken here, and the fallback when the answer
// is no list of versions (an error status, a body of another kind).
QString ofListing(int httpStatus, const QByteArray &body);
// Whether the version is older than another one ("v1.1" is older than "v1.2").
bool isBefore(const QString &version, const QString &other);

// What the node at this address was last learnt to speak; the fallback when nothing was.
QString of(const QString &address);
bool isKnown(const QString &address);
// A node is learnt from discovery's "api_ver" or from its "/x-nmos/node/" listing. The
// table holds at most capacity nodes; past it, the one learnt longest ago is forgotten.
void learn(const QString &address, const QString &version);
constexpr int capacity = 20000;

} // namespace NodeApiVersion
