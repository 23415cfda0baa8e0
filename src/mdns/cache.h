#pragma once

#include "mdns/record.h"
#include "mdns/timer.h"

#include <QList>
#include <QObject>

namespace QMdnsEngine {

/// Records learnt from the network, each kept for its TTL. Asks for refreshes at 80, 85, 90
/// and 95 % of a record's life (RFC 6762 section 5.2) and reports expiry. Holds at most
/// maximumSize() records: when full, the record nearest its end goes first, so a flood of
/// answers cannot grow memory without bound.
class Cache : public QObject
{
    Q_OBJECT

public:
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

    int size() const { return m_entries.size(); }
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
        qint64 received = 0;
        qint64 expires = 0;
        QList<qint64> refreshes;
    };

    void setLifetime(Entry &entry, qint64 now, quint32 ttl);
    void trim();
    void schedule();
    void onTimeout();
    QList<Record> find(const QByteArray &name, quint16 type, bool knownAnswersOnly) const;

    QList<Entry> m_entries;
    Timer m_timer;
    int m_maximumSize = 4096;
};

} // namespace QMdnsEngine
