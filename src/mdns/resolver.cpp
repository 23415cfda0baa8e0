#include "mdns/resolver.h"

#include "mdns/dns.h"
#include "mdns/querypacer.h"
#include "mdns/resolverhub.h"

#include <QNetworkInterface>
#include <QTimer>

namespace QMdnsEngine {

namespace {

// A link-local IPv6 address means nothing without the interface it was heard on.
QHostAddress withScope(QHostAddress address, const Message &message)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol || !address.isLinkLocal()
        || !address.scopeId().isEmpty())
        return address;
    QString scope = message.address().scopeId();
    if (scope.isEmpty() && message.interfaceIndex() > 0) {
        scope = QNetworkInterface::interfaceNameFromIndex(message.interfaceIndex());
        if (scope.isEmpty())
            scope = QString::number(message.interfaceIndex());
    }
    address.setScopeId(scope);
    return address;
}

} // namespace

Resolver::Resolver(AbstractServer *server, const QByteArray &name, Cache *cache, QObject *parent)
    : QObject(parent), m_server(server), m_name(name.endsWith('.') ? name : name + '.'),
      m_cache(cache ? cache : new Cache(this))
{
    qRegisterMetaType<QHostAddress>();
    m_hub = ResolverHub::of(server, m_cache);
    m_hub->add(m_name, this);
    connect(&m_queryTimer, &Timer::timeout, this, &Resolver::onQueryTimeout);
    // Reported once control is back in the event loop, after the caller has connected.
    QTimer::singleShot(0, this, &Resolver::reportCached);
    // The first query lists no known answers: a fresh answer confirms what the cache holds.
    query(false);
    m_queryTimer.start(m_queryInterval);
}

Resolver::~Resolver()
{
    if (m_hub)
        m_hub->remove(m_name, this);
}

void Resolver::report(const QHostAddress &address)
{
    if (m_reported.contains(address))
        return;
    m_reported.insert(address);
    emit resolved(address);
}

void Resolver::reportCached()
{
    if (!m_cache)
        return;
    const QList<Record> records
        = m_cache->lookupRecords(m_name, A) + m_cache->lookupRecords(m_name, AAAA);
    for (const Record &record : records)
        report(record.address());
}

void Resolver::query(bool withKnownAnswers)
{
    if (m_server && m_cache)
        QueryPacer::of(m_server)->ask({Query(m_name, A), Query(m_name, AAAA)},
                                      withKnownAnswers ? m_cache.data() : nullptr);
}

void Resolver::onQueryTimeout()
{
    // Asked again with doubling intervals until some answer comes.
    query(true);
    m_queryInterval = qMin(m_queryInterval * 2, MaximumQueryInterval);
    m_queryTimer.start(m_queryInterval);
}

void Resolver::onAddressRecord(Record record, const Message &message)
{
    if (!m_cache)
        return;
    record.setAddress(withScope(record.address(), message));
    m_cache->addRecord(record);
    if (record.ttl() > 0) {
        // Some answer came: the cache's refresh queries keep the address alive from here.
        // Stopped at once, as every timer running in the thread lengthens each start and
        // stop of the others, and a plant has a resolver per host.
        m_queryTimer.stop();
        report(record.address());
    }
}

void Resolver::onShouldQuery()
{
    query(true);
}

void Resolver::onAddressExpired(const QHostAddress &address)
{
    // An address that comes back later is news again.
    m_reported.remove(address);
}

} // namespace QMdnsEngine
