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

/// Resolves a host name, e.g. "studio-a.local.", to its IPv4 and IPv6 addresses. Addresses
/// in the cache are reported first, soon after construction, and every address is reported
/// again when it first arrives in a fresh answer. IPv6 link-local addresses carry the scope
/// of the interface they were learnt on.
class Resolver : public QObject
{
    Q_OBJECT

public:
    /// Resolves \a name on \a server. Without \a cache the resolver keeps its own.
    Resolver(AbstractServer *server, const QByteArray &name, Cache *cache = nullptr,
             QObject *parent = nullptr);

signals:
    void resolved(const QHostAddress &address);

private:
    void reportCached();
    void onMessageReceived(const Message &message);
    void onShouldQuery(const Record &record);
    void onRecordExpired(const Record &record);
    void onQueryTimeout();
    void query(bool withKnownAnswers);
    bool isOurs(const Record &record) const;

    QPointer<AbstractServer> m_server;
    QByteArray m_name;
    QPointer<Cache> m_cache;
    Timer m_queryTimer;
    qint64 m_queryInterval = 1000;
    QSet<QHostAddress> m_answered;
};

} // namespace QMdnsEngine

// Qt 5 does not declare it, and resolved() carries it through queued connections and spies.
Q_DECLARE_METATYPE(QHostAddress)
