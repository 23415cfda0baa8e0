/*
 * Passes address records and cache events on to the resolvers registered for the record's name. A
 * hub is a direct child of its cache, which is how of() finds it again and why it ends with the
 * cache. Messages, refresh requests and expiries each pass the A/AAAA filter first, then
 * resolversOf() looks up the name and returns guarded pointers to call. A resolver adds itself
 * when built and removes itself when destroyed, which keeps the raw pointers in m_resolvers valid.
 */
#include "mdns/resolverhub.h"

#include "mdns/dns.h"
#include "mdns/resolver.h"

namespace QMdnsEngine {

namespace {

bool isAddress(const Record &record)
{
    return record.type() == A || record.type() == AAAA;
}

} // namespace

ResolverHub *ResolverHub::of(AbstractServer *server, Cache *cache)
{
    const auto hubs = cache->findChildren<ResolverHub *>(QString(), Qt::FindDirectChildrenOnly);
    for (ResolverHub *hub : hubs) {
        // One cache may serve several servers, each with its own hub. m_server turns null when its
        // server is destroyed, so an old hub cannot match a new server at the same address.
        if (hub->m_server == server)
            return hub;
    }
    return new ResolverHub(server, cache);
}

ResolverHub::ResolverHub(AbstractServer *server, Cache *cache) : QObject(cache), m_server(server)
{
    connect(server, &AbstractServer::messageReceived, this, &ResolverHub::onMessageReceived);
    connect(cache, &Cache::shouldQuery, this, &ResolverHub::onShouldQuery);
    connect(cache, &Cache::recordExpired, this, &ResolverHub::onRecordExpired);
}

void ResolverHub::add(const QByteArray &name, Resolver *resolver)
{
    // Adding, removing and looking up must all fold the name, or a resolver would be filed under a
    // key the others miss.
    m_resolvers[foldName(name)].append(resolver);
}

void ResolverHub::remove(const QByteArray &name, Resolver *resolver)
{
    const auto it = m_resolvers.find(foldName(name));
    if (it == m_resolvers.end())
        return;
    it->removeOne(resolver);
    if (it->isEmpty())
        m_resolvers.erase(it);
}

// Copies: a resolver's listeners may delete resolvers while it reports.
QList<QPointer<Resolver>> ResolverHub::resolversOf(const QByteArray &name) const
{
    QList<QPointer<Resolver>> resolvers;
    const auto it = m_resolvers.constFind(foldName(name));
    if (it != m_resolvers.constEnd()) {
        for (Resolver *resolver : *it)
            resolvers.append(resolver);
    }
    return resolvers;
}

void ResolverHub::onMessageReceived(const Message &message)
{
    if (!message.isResponse() || m_resolvers.isEmpty())
        return;
    for (const QList<Record> *section : message.answerSections()) {
        for (const Record &record : *section) {
            if (!isAddress(record))
                continue;
            // Looked up anew for each record, since listeners of the previous one may have created
            // or deleted resolvers.
            const auto resolvers = resolversOf(record.name());
            for (const QPointer<Resolver> &resolver : resolvers) {
                if (resolver)
                    resolver->onAddressRecord(record, message);
            }
        }
    }
}

void ResolverHub::onShouldQuery(const Record &record)
{
    if (!isAddress(record))
        return;
    const auto resolvers = resolversOf(record.name());
    for (const QPointer<Resolver> &resolver : resolvers) {
        if (resolver)
            resolver->onShouldQuery();
    }
}

void ResolverHub::onRecordExpired(const Record &record)
{
    if (!isAddress(record))
        return;
    const auto resolvers = resolversOf(record.name());
    for (const QPointer<Resolver> &resolver : resolvers) {
        if (resolver)
            resolver->onAddressExpired(record.address());
    }
}

} // namespace QMdnsEngine
