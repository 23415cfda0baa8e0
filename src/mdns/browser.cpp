#include "mdns/browser.h"

#include "mdns/dns.h"
#include "mdns/messagewriter.h"

#include <QSet>

#include <algorithm>

namespace QMdnsEngine {

namespace {

constexpr qint64 InstanceQueryHoldOff = 1000;
// RFC 6762 section 17: a packet carries at most 9000 bytes of DNS message.
constexpr int MaximumMessageSize = 9000;
constexpr int HeaderSize = 12;

// Bytes a known answer takes at most in a packet (written alone, without name compression).
int knownAnswerSize(const Record &record)
{
    Message alone;
    alone.addRecord(record);
    return writeMessage(alone).size() - HeaderSize;
}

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
    onQueryTimeout();
}

void Browser::onQueryTimeout()
{
    query({Query(m_type, PTR)});
    m_queryTimer.start(m_queryInterval);
    m_queryInterval = qMin(m_queryInterval * 2, MaximumQueryInterval);
}

void Browser::query(const QList<Query> &queries)
{
    if (!m_server || !m_cache)
        return;
    Message message;
    int size = HeaderSize;
    QList<Record> known;
    for (const Query &query : queries) {
        message.addQuery(query);
        size += query.name().size() + 2 + 4;
        // RFC 6762 section 7.1: list the answers already known, so responders skip them.
        known += m_cache->knownAnswers(query.name(), query.type());
    }
    // Section 7.2: a list too long for one packet goes on in further packets without
    // questions, each but the last with the TC bit set.
    for (const Record &record : qAsConst(known)) {
        if (size + knownAnswerSize(record) > MaximumMessageSize && !message.records().isEmpty()) {
            message.setTruncated(true);
            m_server->sendMessageToAll(message);
            message = Message();
            size = HeaderSize;
        }
        message.addRecord(record);
        size += knownAnswerSize(record);
    }
    m_server->sendMessageToAll(message);
}

bool Browser::isInstance(const QByteArray &name) const
{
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
    QList<QByteArray> instances;
    const QList<Record> records = message.records() + message.additionalRecords();
    for (const Record &record : records) {
        if (m_enumerating) {
            if (record.type() == PTR && sameName(record.name(), m_type)) {
                m_cache->addRecord(record);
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
        } else if ((record.type() == SRV || record.type() == TXT) && isInstance(record.name())) {
            m_cache->addRecord(record);
            instances.append(record.name());
        }
    }
    QSet<QByteArray> done;
    for (const QByteArray &instance : qAsConst(instances)) {
        if (!done.contains(foldName(instance))) {
            done.insert(foldName(instance));
            updateInstance(instance, message.address());
        }
    }
}

void Browser::updateInstance(const QByteArray &instance, const QHostAddress &source)
{
    if (!hasPointerTo(instance))
        return;
    Record srv;
    Record txt;
    const bool haveSrv = m_cache->lookupRecord(instance, SRV, srv);
    const bool haveTxt = m_cache->lookupRecord(instance, TXT, txt);
    const QByteArray key = foldName(instance);
    if (!haveSrv || !haveTxt) {
        const qint64 now = Timer::now();
        const auto last = m_instanceQueries.constFind(key);
        if (last == m_instanceQueries.constEnd() || now - last.value() >= InstanceQueryHoldOff) {
            m_instanceQueries.insert(key, now);
            query({Query(instance, SRV), Query(instance, TXT)});
        }
        return;
    }
    const QList<QByteArray> labels = splitName(instance);
    Service service;
    service.setName(labels.first());
    service.setType(joinLabels(labels.mid(1)));
    service.setHostname(srv.target());
    service.setPort(srv.port());
    service.setAttributes(txt.attributes());
    const auto known = m_services.find(key);
    service.setSource(source.isNull() && known != m_services.end() ? known->source() : source);
    if (known == m_services.end()) {
        m_services.insert(key, service);
        emit serviceAdded(service);
    } else if (known.value() != service) {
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
    const Service service = known.value();
    m_services.erase(known);
    emit serviceRemoved(service);
}

void Browser::onRecordExpired(const Record &record)
{
    if (m_enumerating || !m_cache)
        return;
    if (record.type() == PTR && sameName(record.name(), m_type)) {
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
    const bool ours = record.type() == PTR ? sameName(record.name(), m_type)
                                           : (record.type() == SRV || record.type() == TXT)
            && !m_enumerating && m_services.contains(foldName(record.name()));
    if (ours)
        query({Query(record.name(), record.type())});
}

Browser *Browser::addType(const QByteArray &type)
{
    const QByteArray key = foldName(type);
    if (m_typeBrowsers.contains(key) || key == foldName(m_type))
        return nullptr;
    if (m_typeBrowsers.size() >= MaximumTypes)
        dropIdlestType();
    auto *browser = new Browser(m_server, type, m_cache, this);
    m_typeBrowsers.insert(key, browser);
    m_typeActivity.insert(key, Timer::now());
    const auto active = [this, key] { m_typeActivity.insert(key, Timer::now()); };
    connect(browser, &Browser::serviceAdded, this, active);
    connect(browser, &Browser::serviceUpdated, this, active);
    connect(browser, &Browser::serviceAdded, this, &Browser::serviceAdded);
    connect(browser, &Browser::serviceUpdated, this, &Browser::serviceUpdated);
    connect(browser, &Browser::serviceRemoved, this, &Browser::serviceRemoved);
    return browser;
}

void Browser::dropIdlestType()
{
    const auto idlest = std::min_element(m_typeActivity.cbegin(), m_typeActivity.cend());
    const QByteArray key = idlest.key();
    m_typeActivity.erase(idlest);
    Browser *browser = m_typeBrowsers.take(key);
    qCInfo(lcMdns).noquote() << "Browsing" << MaximumTypes << "types at most: dropped the idlest,"
                             << QString::fromUtf8(browser->m_type);
    const QList<Service> services = browser->m_services.values();
    delete browser;
    for (const Service &service : services)
        emit serviceRemoved(service);
}

} // namespace QMdnsEngine
