/*
 * Keeps the instances of one service type in step with the mDNS responses that arrive. Records go
 * into the cache first; updateInstance() then builds a service from what the cache holds and
 * reports it once pointer, SRV and TXT are all present. The cache's signals drive renewal and
 * removal. A browser for the service type enumeration instead starts a child for each type it
 * hears of; the children share its cache, and it passes their signals on.
 */
#include "mdns/browser.h"

#include "mdns/dns.h"
#include "mdns/querypacer.h"

#include <QSet>

#include <algorithm>

namespace QMdnsEngine {

namespace {

constexpr qint64 InstanceQueryHoldOff = 1000;

} // namespace

Browser::Browser(AbstractServer *server, const QByteArray &type, Cache *cache, QObject *parent)
    : QObject(parent), m_server(server), m_type(type.endsWith('.') ? type : type + '.'),
      m_cache(cache ? cache : new Cache(this)),
      m_enumerating(sameName(type, ServiceTypeEnumeration))
{
    qRegisterMetaType<Service>();
    connect(server, &AbstractServer::messageReceived, this, &Browser::onMessageReceived);
    connect(m_cache, &Cache::shouldQuery, this, &Browser::onShouldQuery);
    connect(m_cache, &Cache::recordExpired, this, &Browser::onRecordExpired);
    connect(&m_queryTimer, &Timer::timeout, this, &Browser::onQueryTimeout);
    // Called directly, so the first query goes out during construction and not after an interval.
    onQueryTimeout();
}

void Browser::onQueryTimeout()
{
    query({Query(m_type, PTR)});
    // Started with the present interval before it is doubled: the waits are once, twice, four
    // times the initial one, up to the maximum.
    m_queryTimer.start(m_queryInterval);
    m_queryInterval = qMin(m_queryInterval * 2, MaximumQueryInterval);
}

void Browser::query(const QList<Query> &queries)
{
    // RFC 6762 section 7.1: the answers already known are listed, so responders skip them.
    if (m_server && m_cache)
        QueryPacer::of(m_server)->ask(queries, m_cache);
}

bool Browser::isInstance(const QByteArray &name) const
{
    // Every record of every response is asked this. A name without escapes or empty labels
    // is the instance label, a dot and the type as written.
    if (!name.contains('\\') && !name.startsWith('.') && !name.contains("..")) {
        // For "Printer._http._tcp.local." the dot is at 7 and "_http._tcp.local." is compared. The
        // raw view copies nothing and is valid only while the name lives, which covers this call.
        const int dot = name.indexOf('.');
        return dot > 0
            && sameName(QByteArray::fromRawData(name.constData() + dot + 1, name.size() - dot - 1),
                        m_type);
    }
    // An escaped dot belongs to the instance label, so cutting at the first dot could split the
    // name in the wrong place.
    const QList<QByteArray> labels = splitName(name);
    return labels.size() > 1 && sameName(joinLabels(labels.mid(1)), m_type);
}

bool Browser::hasPointerTo(const QByteArray &instance) const
{
    Record pointer;
    pointer.setName(m_type);
    pointer.setType(PTR);
    pointer.setTarget(instance);
    return m_cache->contains(pointer);
}

void Browser::onMessageReceived(const Message &message)
{
    // Known answers in other hosts' queries are not fresh information (RFC 6762 section 7.1).
    if (!message.isResponse() || !m_cache)
        return;
    // Instances are only collected in this loop and updated after it, when all records are cached,
    // so the order of PTR, SRV and TXT within a message does not matter.
    QList<QByteArray> instances;
    for (const QList<Record> *section : message.answerSections()) {
        for (const Record &record : *section) {
            if (m_enumerating) {
                if (record.type() == PTR && sameName(record.name(), m_type)) {
                    m_cache->addRecord(record);
                    // A TTL of 0 is a goodbye: the cache is told, but no browser is started for
                    // the type.
                    if (record.ttl() > 0) {
                        // The same answer often carries the type's instances already.
                        if (Browser *added = addType(record.target()))
                            added->onMessageReceived(message);
                    }
                }
            } else if (record.type() == PTR && sameName(record.name(), m_type)) {
                m_cache->addRecord(record);
                if (isInstance(record.target()))
                    instances.append(record.target());
            } else if ((record.type() == SRV || record.type() == TXT)
                       && isInstance(record.name())) {
                m_cache->addRecord(record);
                instances.append(record.name());
            }
        }
    }
    // A response with an instance's PTR, SRV and TXT records names it three times; it is updated
    // once, whatever the spelling's case.
    QSet<QByteArray> done;
    for (const QByteArray &instance : qAsConst(instances)) {
        const QByteArray key = foldName(instance);
        if (!done.contains(key)) {
            done.insert(key);
            updateInstance(instance, message.address());
        }
    }
}

void Browser::updateInstance(const QByteArray &instance, const QHostAddress &source)
{
    // SRV and TXT records alone make no service; a pointer from the type has to be in the cache.
    if (!hasPointerTo(instance))
        return;
    Record srv;
    Record txt;
    const bool haveSrv = m_cache->lookupRecord(instance, SRV, srv);
    const bool haveTxt = m_cache->lookupRecord(instance, TXT, txt);
    const QByteArray key = foldName(instance);
    if (!haveSrv || !haveTxt) {
        // Asked again as announcements come, at doubling intervals while nothing answers
        // (RFC 6762 section 5.2), so that a flood of pointers to nowhere asks ever less.
        const qint64 now = Timer::now();
        const auto asked = m_instanceQueries.find(key);
        if (asked == m_instanceQueries.end()) {
            // The first miss asks at once. Updates within the next 1000 ms do not ask; one after
            // that does and raises the hold-off to 2000 ms, then 4000, up to the maximum. No timer
            // repeats these queries: only another update does.
            m_instanceQueries.insert(key, {now, InstanceQueryHoldOff});
        } else if (now - asked->last >= asked->interval) {
            *asked = {now, qMin(asked->interval * 2, MaximumQueryInterval)};
        } else {
            return;
        }
        query({Query(instance, SRV), Query(instance, TXT)});
        return;
    }
    // The instance is complete, so a later gap starts again at the shortest hold-off.
    m_instanceQueries.remove(key);
    const QList<QByteArray> labels = splitName(instance);
    Service service;
    service.setName(labels.first());
    service.setType(joinLabels(labels.mid(1)));
    service.setHostname(srv.target());
    service.setPort(srv.port());
    service.setAttributes(txt.attributes());
    const auto known = m_services.find(key);
    // onRecordExpired() has no sender to give and passes a null address; the known one is kept, so
    // that its loss does not count as a change.
    service.setSource(source.isNull() && known != m_services.end() ? known->source() : source);
    if (known == m_services.end()) {
        m_services.insert(key, service);
        emit serviceAdded(service);
    } else if (known.value() != service) {
        // Reached only when something differs, so a repeated identical announcement emits nothing.
        known.value() = service;
        emit serviceUpdated(service);
    }
}

void Browser::removeInstance(const QByteArray &instance)
{
    const QByteArray key = foldName(instance);
    m_instanceQueries.remove(key);
    const auto known = m_services.find(key);
    if (known == m_services.end())
        return;
    // Copied, because erasing destroys the stored service; it is gone from the table before
    // listeners hear of it.
    const Service service = known.value();
    m_services.erase(known);
    emit serviceRemoved(service);
}

void Browser::onRecordExpired(const Record &record)
{
    // The children listen to the same cache and handle the records of their own types.
    if (m_enumerating || !m_cache)
        return;
    if (record.type() == PTR && sameName(record.name(), m_type)) {
        // While the cache still holds a pointer to the instance, the service stays.
        if (!hasPointerTo(record.target()))
            removeInstance(record.target());
    } else if ((record.type() == SRV || record.type() == TXT) && isInstance(record.name())) {
        // A record replaced through the cache-flush bit leaves its successor behind.
        Record successor;
        if (m_cache->lookupRecord(record.name(), record.type(), successor))
            updateInstance(record.name(), QHostAddress());
        else
            removeInstance(record.name());
    }
}

void Browser::onShouldQuery(const Record &record)
{
    // Pointers of the browsed type are always renewed, SRV and TXT records only for services
    // already reported. An enumerating browser renews just the pointers to types and leaves the
    // rest to its children.
    const bool ours = record.type() == PTR ? sameName(record.name(), m_type)
                                           : (record.type() == SRV || record.type() == TXT)
            && !m_enumerating && m_services.contains(foldName(record.name()));
    if (ours)
        query({Query(record.name(), record.type())});
}

Browser *Browser::addType(const QByteArray &type)
{
    // Null means there is nothing new to feed. Refusing its own type keeps an enumeration that
    // lists itself from starting further enumerating browsers without end.
    const QByteArray key = foldName(type);
    if (m_typeBrowsers.contains(key) || key == foldName(m_type))
        return nullptr;
    // Room is made before the insertion, so the limit is not exceeded even briefly.
    if (m_typeBrowsers.size() >= MaximumTypes)
        dropIdlestType();
    auto *browser = new Browser(m_server, type, m_cache, this);
    m_typeBrowsers.insert(key, browser);
    m_typeActivity.insert(key, Timer::now());
    // Only additions and updates count as activity; a type that merely loses services goes on
    // ageing. The key is captured by value because the lambda outlives this call.
    const auto active = [this, key] { m_typeActivity.insert(key, Timer::now()); };
    connect(browser, &Browser::serviceAdded, this, active);
    connect(browser, &Browser::serviceUpdated, this, active);
    // Connected before the caller hands the child the current message, so services found in it are
    // passed on too.
    connect(browser, &Browser::serviceAdded, this, &Browser::serviceAdded);
    connect(browser, &Browser::serviceUpdated, this, &Browser::serviceUpdated);
    connect(browser, &Browser::serviceRemoved, this, &Browser::serviceRemoved);
    return browser;
}

void Browser::dropIdlestType()
{
    // Compares the stored times, so the smallest is the type longest without activity. The table
    // must not be empty; addType() calls this only when it is full.
    const auto idlest = std::min_element(m_typeActivity.cbegin(), m_typeActivity.cend());
    const QByteArray key = idlest.key();
    m_typeActivity.erase(idlest);
    Browser *browser = m_typeBrowsers.take(key);
    qCInfo(lcMdns).noquote() << "Browsing" << MaximumTypes << "types at most: dropped the idlest,"
                             << QString::fromUtf8(browser->m_type);
    // Copied before the child is deleted, since its table goes with it. The removals are then
    // emitted from here, or listeners would keep services that nothing watches any more.
    const QList<Service> services = browser->m_services.values();
    delete browser;
    for (const Service &service : services)
        emit serviceRemoved(service);
}

} // namespace QMdnsEngine
