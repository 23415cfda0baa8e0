#include "mdns/cache.h"

#include "mdns/dns.h"

#include <QRandomGenerator>

#include <algorithm>

namespace QMdnsEngine {

namespace {

constexpr qint64 GraceMsec = 1000;
constexpr qint64 MinimumRefreshSpacing = 1000;

QByteArray nameTypeKey(const QByteArray &foldedName, quint16 type)
{
    return foldedName + '\0' + QByteArray::number(type);
}

// Length first, so that no two byte sequences run together into the same key.
void appendBytes(QByteArray &key, const QByteArray &bytes)
{
    const quint32 size = quint32(bytes.size());
    key.append(reinterpret_cast<const char *>(&size), sizeof size);
    key.append(bytes);
}

void appendNumber(QByteArray &key, quint16 number)
{
    key.append(reinterpret_cast<const char *>(&number), sizeof number);
}

// The data part of a record's identity, as Record::operator== compares it. Built directly
// rather than through a stream, which makes a buffer object each time: every record of
// every response is looked up by it.
QByteArray dataKey(const Record &record)
{
    QByteArray key;
    switch (record.type()) {
    case A:
    case AAAA: {
        const QHostAddress address = record.address();
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            const quint32 ipv4 = address.toIPv4Address();
            key.append('4');
            key.append(reinterpret_cast<const char *>(&ipv4), sizeof ipv4);
        } else {
            const Q_IPV6ADDR bytes = address.toIPv6Address();
            key.append('6');
            key.append(reinterpret_cast<const char *>(bytes.c), 16);
        }
        break;
    }
    case PTR:
        appendBytes(key, foldName(record.target()));
        break;
    case SRV:
        appendNumber(key, record.priority());
        appendNumber(key, record.weight());
        appendNumber(key, record.port());
        appendBytes(key, foldName(record.target()));
        break;
    case TXT: {
        const QMap<QByteArray, QByteArray> attributes = record.attributes();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            appendBytes(key, it.key());
            appendBytes(key, it.value());
        }
        break;
    }
    case NSEC:
        appendBytes(key, foldName(record.target()));
        for (const quint16 type : record.nsecTypes())
            appendNumber(key, type);
        break;
    default:
        key = record.data();
        break;
    }
    return key;
}

} // namespace

Cache::Cache(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<Record>();
    connect(&m_timer, &Timer::timeout, this, &Cache::onTimeout);
}

void Cache::unqueue(quint64 id)
{
    const Entry &entry = m_entries[id];
    m_dueQueue.erase({entry.due(), id});
    m_ageQueue.erase({entry.received, id});
}

void Cache::enqueue(quint64 id)
{
    const Entry &entry = m_entries[id];
    m_dueQueue.insert({entry.due(), id});
    m_ageQueue.insert({entry.received, id});
}

void Cache::setLifetime(quint64 id, qint64 now, quint32 ttl)
{
    unqueue(id);
    Entry &entry = m_entries[id];
    entry.received = now;
    entry.sequence = m_nextSequence++;
    entry.expires = now + qint64(ttl) * 1000;
    entry.refreshes.clear();
    if (ttl == 0) {
        entry.expires = now + GraceMsec;
    } else {
        // RFC 6762 section 5.2: refresh at 80, 85, 90 and 95 % of the TTL, plus 0 to 2 %
        // jitter, and never twice within a second: a responder giving records a TTL of a
        // few seconds does not make this host ask four times a second.
        qint64 previous = now;
        for (const int percent : {80, 85, 90, 95}) {
            const double share = (percent + QRandomGenerator::global()->bounded(2.0)) / 100.0;
            const qint64 at = now + qint64(qint64(ttl) * 1000 * share);
            if (at - previous >= MinimumRefreshSpacing) {
                entry.refreshes.append(at);
                previous = at;
            }
        }
    }
    enqueue(id);
}

void Cache::endSoon(quint64 id, qint64 now)
{
    unqueue(id);
    Entry &entry = m_entries[id];
    entry.expires = now + GraceMsec;
    entry.refreshes.clear();
    enqueue(id);
}

void Cache::remove(quint64 id)
{
    unqueue(id);
    const Entry entry = m_entries.take(id);
    m_byIdentity.remove(entry.nameType + '\0' + dataKey(entry.record));
    auto bucket = m_byNameType.find(entry.nameType);
    bucket->removeOne(id);
    if (bucket->isEmpty()) {
        m_byNameType.erase(bucket);
        const QByteArray name = foldName(entry.record.name());
        auto types = m_typesByName.find(name);
        types->removeOne(entry.record.type());
        if (types->isEmpty())
            m_typesByName.erase(types);
    }
}

void Cache::addRecord(const Record &record)
{
    const qint64 now = Timer::now();
    const QByteArray name = foldName(record.name());
    const QByteArray nameType = nameTypeKey(name, record.type());
    const QByteArray identity = nameType + '\0' + dataKey(record);
    const quint64 existing = m_byIdentity.value(identity);
    if (record.flushCache() && record.ttl() > 0) {
        // RFC 6762 section 10.2: records of the set older than one second go in one second.
        // A service has a single SRV and a single TXT (RFC 6763 sections 5 and 6), so there
        // every other record of the set goes, however recent: an old TXT answered just before
        // the change would otherwise stay for its whole TTL.
        const bool singleValued = record.type() == SRV || record.type() == TXT;
        const QList<quint64> set = m_byNameType.value(nameType);
        for (const quint64 id : set) {
            const Entry &entry = m_entries[id];
            if (id != existing && (singleValued || entry.received < now - GraceMsec)
                && entry.expires > now + GraceMsec)
                endSoon(id, now);
        }
    }
    if (existing) {
        m_entries[existing].record = record;
        setLifetime(existing, now, record.ttl());
    } else if (record.ttl() > 0) {
        const quint64 id = m_nextId++;
        Entry entry;
        entry.record = record;
        entry.nameType = nameType;
        m_entries.insert(id, entry);
        m_byIdentity.insert(identity, id);
        auto bucket = m_byNameType.find(nameType);
        if (bucket == m_byNameType.end()) {
            m_byNameType.insert(nameType, {id});
            m_typesByName[name].append(record.type());
        } else {
            bucket->append(id);
        }
        setLifetime(id, now, record.ttl());
        trim();
    }
    schedule();
}

void Cache::setMaximumSize(int maximumSize)
{
    m_maximumSize = qMax(1, maximumSize);
    trim();
    schedule();
}

void Cache::trim()
{
    while (size() > m_maximumSize) {
        const quint64 id = m_ageQueue.begin()->second;
        const Record record = m_entries[id].record;
        remove(id);
        emit recordExpired(record);
    }
}

QList<quint16> Cache::typesOf(const QByteArray &foldedName) const
{
    return m_typesByName.value(foldedName);
}

QList<Record> Cache::find(const QByteArray &name, quint16 type, bool knownAnswersOnly) const
{
    const qint64 now = Timer::now();
    const QByteArray folded = foldName(name);
    const QList<quint16> types = type == ANY ? typesOf(folded) : QList<quint16> {type};
    QList<const Entry *> matches;
    for (const quint16 t : types) {
        const QList<quint64> ids = m_byNameType.value(nameTypeKey(folded, t));
        for (const quint64 id : ids) {
            const Entry &entry = *m_entries.constFind(id);
            if (entry.expires > now
                && (!knownAnswersOnly
                    || entry.expires - now > (entry.expires - entry.received) / 2))
                matches.append(&entry);
        }
    }
    std::sort(matches.begin(), matches.end(),
              [](const Entry *a, const Entry *b) { return a->sequence > b->sequence; });
    QList<Record> records;
    for (const Entry *entry : qAsConst(matches)) {
        Record record = entry->record;
        record.setTtl(quint32((entry->expires - now + 999) / 1000));
        records.append(record);
    }
    return records;
}

bool Cache::lookupRecord(const QByteArray &name, quint16 type, Record &record) const
{
    if (type == ANY) {
        const QList<Record> records = find(name, type, false);
        if (records.isEmpty())
            return false;
        record = records.first();
        return true;
    }
    // The newest without sorting: a name's set may hold a second's worth of replaced records.
    const qint64 now = Timer::now();
    const Entry *newest = nullptr;
    const QList<quint64> ids = m_byNameType.value(nameTypeKey(foldName(name), type));
    for (const quint64 id : ids) {
        const Entry &entry = *m_entries.constFind(id);
        if (entry.expires > now && (!newest || entry.sequence > newest->sequence))
            newest = &entry;
    }
    if (!newest)
        return false;
    record = newest->record;
    record.setTtl(quint32((newest->expires - now + 999) / 1000));
    return true;
}

QList<Record> Cache::lookupRecords(const QByteArray &name, quint16 type) const
{
    return find(name, type, false);
}

QList<Record> Cache::knownAnswers(const QByteArray &name, quint16 type) const
{
    return find(name, type, true);
}

bool Cache::contains(const Record &record) const
{
    const QByteArray identity
        = nameTypeKey(foldName(record.name()), record.type()) + '\0' + dataKey(record);
    const auto id = m_byIdentity.constFind(identity);
    return id != m_byIdentity.constEnd() && m_entries.constFind(*id)->expires > Timer::now();
}

void Cache::schedule()
{
    if (m_dueQueue.empty()) {
        m_timer.stop();
        return;
    }
    // Restarting walks the thread's timer list, and records come in bursts: a timer due no
    // later than the first entry stays, as firing early only schedules again.
    const qint64 due = m_dueQueue.begin()->first;
    if (!m_timer.isActive() || m_timer.deadline() > due)
        m_timer.start(due - Timer::now());
}

void Cache::onTimeout()
{
    const qint64 now = Timer::now();
    QList<Record> refresh;
    QList<Record> expired;
    while (!m_dueQueue.empty() && m_dueQueue.begin()->first <= now) {
        const quint64 id = m_dueQueue.begin()->second;
        Entry &entry = m_entries[id];
        if (entry.expires <= now) {
            expired.append(entry.record);
            remove(id);
            continue;
        }
        unqueue(id);
        while (!entry.refreshes.isEmpty() && entry.refreshes.first() <= now)
            entry.refreshes.removeFirst();
        refresh.append(entry.record);
        enqueue(id);
    }
    schedule();
    // Listeners may add records while they handle these; the entries are settled already.
    for (const Record &record : qAsConst(refresh))
        emit shouldQuery(record);
    for (const Record &record : qAsConst(expired))
        emit recordExpired(record);
}

} // namespace QMdnsEngine
