#pragma once

#include "mdns/record.h"
#include "mdns/timer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <set>
#include <utility>

namespace QMdnsEngine {

/// Records learnt from the network, each kept for its TTL. Asks for refreshes at 80, 85, 90
/// and 95 % of a record's life (RFC 6762 section 5.2) and reports expiry. Holds at most
/// maximumSize() records: when full, the record received or refreshed longest ago goes first
/// (reported as expired), so a flood of answers cannot grow memory without bound. Look-ups by name
/// and type, and the next due time, are indexed: their cost does not grow with the cache.
class Cache : public QObject
{
    Q_OBJECT

public:
    /// A service is a PTR, SRV, TXT and an A and AAAA record of its host: 65,536 records hold
    /// over 13,000 services with a host each, or over 21,000 that share their hosts.
    static constexpr int DefaultMaximumSize = 65536;

    explicit Cache(QObject *parent = nullptr);

    /// Adds or refreshes \a record. TTL 0 (goodbye) keeps it one more second (RFC 6762
    /// section 10.1); the cache-flush bit ends the older records of its name and type one
    /// second later (section 10.2).
    void addRecord(const Record &record);

    /// The newest record of \a name and \a type (ANY for every type), TTL set to what is left.
    bool lookupRecord(const QByteArray &name, quint16 type, Record &record) const;
    /// All records of \a name and \a type, newest first, TTL set to what is left.
    QList<Record> lookupRecords(const QByteArray &name, quint16 type) const;
    /// The records worth listing as known answers in a query: more than half of their TTL
    /// is left (RFC 6762 section 7.1).
    QList<Record> knownAnswers(const QByteArray &name, quint16 type) const;
    /// True while the same resource record (name, type and data) is held and alive.
    bool contains(const Record &record) const;

    int size() const { return int(m_entries.size()); }
    int maximumSize() const { return m_maximumSize; }
    void setMaximumSize(int maximumSize);

signals:
    /// Time to query again for \a record, which is about to expire.
    void shouldQuery(const QMdnsEngine::Record &record);
    void recordExpired(const QMdnsEngine::Record &record);

private:
    struct Entry
    {
        Record record;
        QByteArray nameType;
        qint64 received = 0;
        // Order of reception, also within one millisecond.
        quint64 sequence = 0;
        qint64 expires = 0;
        QList<qint64> refreshes;
        qint64 due() const { return refreshes.isEmpty() ? expires : refreshes.first(); }
    };
    using Slot = std::pair<qint64, quint64>;

    void setLifetime(quint64 id, qint64 now, quint32 ttl);
    void endSoon(quint64 id, qint64 now);
    void unqueue(quint64 id);
    void enqueue(quint64 id);
    void remove(quint64 id);
    void trim();
    void schedule();
    void onTimeout();
    QList<Record> find(const QByteArray &name, quint16 type, bool knownAnswersOnly) const;
    QList<quint16> typesOf(const QByteArray &foldedName) const;

    QHash<quint64, Entry> m_entries;
    // Entry ids by record identity, and by folded name plus type.
    QHash<QByteArray, quint64> m_byIdentity;
    QHash<QByteArray, QList<quint64>> m_byNameType;
    QHash<QByteArray, QList<quint16>> m_typesByName;
    // Entries ordered by their next refresh or expiry, and by age (for eviction).
    std::set<Slot> m_dueQueue;
    std::set<Slot> m_ageQueue;
    quint64 m_nextId = 1;
    quint64 m_nextSequence = 1;
    Timer m_timer;
    int m_maximumSize = DefaultMaximumSize;
};

} // namespace QMdnsEngine
