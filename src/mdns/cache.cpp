/*
 * Keeps received DNS records until their lifetime ends and answers lookups from them. addRecord()
 * stores or renews a record with its expiry and refresh times; schedule() then sets the one timer
 * to the earliest time due over all entries. When it fires, onTimeout() drops what has expired,
 * then emits shouldQuery for due refreshes and recordExpired for the dropped records. A change to
 * the entries has to be followed by schedule(), or the timer runs on old times.
 */
#include "mdns/cache.h"

#include "mdns/dns.h"

#include <QRandomGenerator>

#include <algorithm>

namespace QMdnsEngine {

namespace {

// Remaining life of a record that was withdrawn or replaced, and the age beyond which a
// replacement may push one out.
constexpr qint64 GraceMsec = 1000;

} // namespace

Cache::Cache(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<Record>();
    connect(&m_timer, &Timer::timeout, this, &Cache::onTimeout);
}

// A TTL of 120 expires after 120000 ms, with the first refresh between 96000 and 98400 ms. The
// 64-bit factor keeps large TTLs from overflowing. The jitter is smaller than the 5 % steps, so
// the list ascends and its first item is the next one due.
void Cache::setLifetime(Entry &entry, qint64 now, quint32 ttl)
{
    entry.received = now;
    entry.expires = now + qint64(ttl) * 1000;
    entry.refreshes.clear();
    // A TTL of 0 is a goodbye: the record stays for the grace time and is not refreshed.
    if (ttl == 0) {
        entry.expires = now + GraceMsec;
        return;
    }
    // RFC 6762 section 5.2: refresh at 80, 85, 90 and 95 % of the TTL, plus 0 to 2 % jitter.
    for (const int percent : {80, 85, 90, 95}) {
        const double share = (percent + QRandomGenerator::global()->bounded(2.0)) / 100.0;
        entry.refreshes.append(now + qint64(qint64(ttl) * 1000 * share));
    }
}

void Cache::addRecord(const Record &record)
{
    const qint64 now = Timer::now();
    if (record.flushCache() && record.ttl() > 0) {
        // RFC 6762 section 10.2: records of the set older than one second go in one second.
        for (Entry &entry : m_entries) {
            // Records that came within the last second may belong to the same announcement and
            // stay; those due to expire sooner keep their earlier end.
            if (entry.record.type() == record.type() && sameName(entry.record.name(), record.name())
                && entry.record != record && entry.received < now - GraceMsec
                && entry.expires > now + GraceMsec) {
                entry.expires = now + GraceMsec;
                entry.refreshes.clear();
            }
        }
    }
    const auto existing = std::find_if(m_entries.begin(), m_entries.end(),
                                       [&](const Entry &entry) { return entry.record == record; });
    if (existing != m_entries.end()) {
        existing->record = record;
        // For a goodbye this starts the grace time; a goodbye for an unknown record adds nothing.
        setLifetime(*existing, now, record.ttl());
    } else if (record.ttl() > 0) {
        Entry entry;
        entry.record = record;
        setLifetime(entry, now, record.ttl());
        m_entries.append(entry);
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
    while (m_entries.size() > m_maximumSize) {
        // "Oldest" means next to expire, whatever its age, so even the record just added can go.
        const auto oldest = std::min_element(
            m_entries.begin(), m_entries.end(),
            [](const Entry &a, const Entry &b) { return a.expires < b.expires; });
        const Record record = oldest->record;
        m_entries.erase(oldest);
        emit recordExpired(record);
    }
}

QList<Record> Cache::find(const QByteArray &name, quint16 type, bool knownAnswersOnly) const
{
    const qint64 now = Timer::now();
    QList<const Entry *> matches;
    for (const Entry &entry : m_entries) {
        // Known answers must have more than half their life left: of 120 s, a record qualifies
        // after 50 s (70 > 60) but not after 70 s (50 < 60).
        if ((type == ANY || entry.record.type() == type) && sameName(entry.record.name(), name)
            && entry.expires > now
            && (!knownAnswersOnly || entry.expires - now > (entry.expires - entry.received) / 2))
            matches.append(&entry);
    }
    // Newest first, because lookupRecord() takes the first match.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Entry *a, const Entry *b) { return a->received > b->received; });
    QList<Record> records;
    for (const Entry *entry : qAsConst(matches)) {
        Record record = entry->record;
        // Rounds up, so 1 ms left gives a TTL of 1; a 0 would read as a goodbye.
        record.setTtl(quint32((entry->expires - now + 999) / 1000));
        records.append(record);
    }
    return records;
}

bool Cache::lookupRecord(const QByteArray &name, quint16 type, Record &record) const
{
    const QList<Record> records = find(name, type, false);
    if (records.isEmpty())
        return false;
    record = records.first();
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

void Cache::schedule()
{
    qint64 next = -1;
    for (const Entry &entry : qAsConst(m_entries)) {
        const qint64 due = entry.refreshes.isEmpty() ? entry.expires : entry.refreshes.first();
        if (next < 0 || due < next)
            next = due;
    }
    if (next < 0)
        m_timer.stop();
    else
        m_timer.start(next - Timer::now());
}

void Cache::onTimeout()
{
    const qint64 now = Timer::now();
    QList<Record> refresh;
    QList<Record> expired;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->expires <= now) {
            expired.append(it->record);
            it = m_entries.erase(it);
            continue;
        }
        bool due = false;
        // After a late timer several refresh times may have passed; together they lead to one
        // signal.
        while (!it->refreshes.isEmpty() && it->refreshes.first() <= now) {
            it->refreshes.removeFirst();
            due = true;
        }
        if (due)
            refresh.append(it->record);
        ++it;
    }
    schedule();
    // Listeners may add records while they handle these; the entries are settled already.
    for (const Record &record : qAsConst(refresh))
        emit shouldQuery(record);
    for (const Record &record : qAsConst(expired))
        emit recordExpired(record);
}

} // namespace QMdnsEngine
