#include "mdns/resolver.h"

#include "mdns/dns.h"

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
    connect(server, &AbstractServer::messageReceived, this, &Resolver::onMessageReceived);
    connect(m_cache, &Cache::shouldQuery, this, &Resolver::onShouldQuery);
    connect(m_cache, &Cache::recordExpired, this, &Resolver::onRecordExpired);
    connect(&m_queryTimer, &Timer::timeout, this, &Resolver::onQueryTimeout);
    // Reported once control is back in the event loop, after the caller has connected.
    QTimer::singleShot(0, this, &Resolver::reportCached);
    // The first query lists no known answers: a fresh answer confirms what the cache holds.
    query(false);
    m_queryTimer.start(m_queryInterval);
}

void Resolver::reportCached()
{
    if (!m_cache)
        return;
    const QList<Record> records
        = m_cache->lookupRecords(m_name, A) + m_cache->lookupRecords(m_name, AAAA);
    for (const Record &record : records)
        emit resolved(record.address());
}

void Resolver::query(bool withKnownAnswers)
{
    if (!m_server || !m_cache)
        return;
    Message message;
    for (const quint16 type : {A, AAAA}) {
        message.addQuery(Query(m_name, type));
        if (withKnownAnswers) {
            const auto known = m_cache->knownAnswers(m_name, type);
            for (const Record &record : known)
                message.addRecord(record);
        }
    }
    m_server->sendMessageToAll(message);
}

void Resolver::onQueryTimeout()
{
    // Ask again with doubling intervals until some answer came; the cache's refresh
    // queries keep known addresses alive after that.
    if (!m_answered.isEmpty())
        return;
    query(true);
    m_queryInterval = qMin(m_queryInterval * 2, MaximumQueryInterval);
    m_queryTimer.start(m_queryInterval);
}

bool Resolver::isOurs(const Record &record) const
{
    return (record.type() == A || record.type() == AAAA) && sameName(record.name(), m_name);
}

void Resolver::onMessageReceived(const Message &message)
{
    if (!message.isResponse() || !m_cache)
        return;
    const QList<Record> records = message.records() + message.additionalRecords();
    for (Record record : records) {
        if (!isOurs(record))
            continue;
        record.setAddress(withScope(record.address(), message));
        m_cache->addRecord(record);
        if (record.ttl() > 0 && !m_answered.contains(record.address())) {
            m_answered.insert(record.address());
            emit resolved(record.address());
        }
    }
}

void Resolver::onShouldQuery(const Record &record)
{
    if (isOurs(record))
        query(true);
}

void Resolver::onRecordExpired(const Record &record)
{
    // An address that comes back later is news again.
    if (isOurs(record))
        m_answered.remove(record.address());
}

} // namespace QMdnsEngine
