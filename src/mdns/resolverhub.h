#pragma once

#include "mdns/abstractserver.h"
#include "mdns/cache.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

namespace QMdnsEngine {

class Resolver;

// Hands each resolver only the records of its own host name: one hub per server and cache
// looks up the interested resolvers by name, so thousands of resolvers cost nothing per
// datagram or cache event that is not theirs.
class ResolverHub : public QObject
{
    Q_OBJECT

public:
    static ResolverHub *of(AbstractServer *server, Cache *cache);

    void add(const QByteArray &name, Resolver *resolver);
    void remove(const QByteArray &name, Resolver *resolver);

private:
    ResolverHub(AbstractServer *server, Cache *cache);

    QList<QPointer<Resolver>> resolversOf(const QByteArray &name) const;
    void onMessageReceived(const Message &message);
    void onShouldQuery(const Record &record);
    void onRecordExpired(const Record &record);

    QPointer<AbstractServer> m_server;
    QHash<QByteArray, QList<Resolver *>> m_resolvers;
};

} // namespace QMdnsEngine
