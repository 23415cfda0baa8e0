#pragma once

#include "mdns/abstractserver.h"
#include "mdns/cache.h"
#include "mdns/timer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace QMdnsEngine {

class ResolverHub;

/// Resolves a host name, e.g. "studio-a.local.", to its IPv4 and IPv6 addresses. Addresses
/// in the cache are reported first, soon after construction; a fresh answer reports only
/// addresses not reported yet. An address is news again once its record has expired. IPv6
/// link-local addresses carry the scope of the interface they were learnt on.
class Resolver : public QObject
{
    Q_OBJECT

public:
    /// Resolves \a name on \a server. Without \a cache the resolver keeps its own.
    Resolver(AbstractServer *server, const QByteArray &name, Cache *cache = nullptr,
             QObject *parent = nullptr);
    ~Resolver() override;

signals:
    void resolved(const QHostAddress &address);

private:
    friend class ResolverHub;

    void reportCached();
    void report(const QHostAddress &address);
    void onAddressRecord(Record record, const Message &message);
    void onShouldQuery();
    void onAddressExpired(const QHostAddress &address);
    void onQueryTimeout();
    void query(bool withKnownAnswers);

    QPointer<AbstractServer> m_server;
    QByteArray m_name;
    QPointer<Cache> m_cache;
    Timer m_queryTimer;
    qint64 m_queryInterval = 1000;
    QPointer<ResolverHub> m_hub;
    // Addresses reported and not expired since.
    QSet<QHostAddress> m_reported;
};

} // namespace QMdnsEngine

// Qt 5 does not declare it, and resolved() carries it through queued connections and spies.
Q_DECLARE_METATYPE(QHostAddress)
