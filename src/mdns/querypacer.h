#pragma once

#include "mdns/abstractserver.h"
#include "mdns/cache.h"
#include "mdns/query.h"
#include "mdns/timer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

namespace QMdnsEngine {

/// Sends the questions of all browsers and resolvers of one server, so that however many
/// services and hosts the network announces, the queries this host multicasts stay few:
/// questions leave at once up to a burst of MaximumBurst sends, then at most SendsPerSecond
/// times a second. What is asked meanwhile waits, a question asked again while it waits is
/// asked once, and all leave together in as few packets as the questions and their known
/// answers fit (RFC 6762 section 5.3: many questions in one query); a known-answer list too
/// long for one packet goes on in further packets with the TC bit (section 7.2). At most
/// MaximumWaiting questions wait; further ones are dropped, to be asked again when their
/// askers' intervals come round (each asker spaces its own repeats, section 5.2).
class QueryPacer : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaximumBurst = 16;
    static constexpr int SendsPerSecond = 10;
    static constexpr int MaximumWaiting = 4096;

    /// The pacer of \a server, made on first use and owned by the server.
    static QueryPacer *of(AbstractServer *server);

    /// Asks \a queries; with \a cache, the records it holds with over half their TTL left are
    /// listed as known answers (RFC 6762 section 7.1), read when the questions leave, and the
    /// questions are dropped if the cache is gone by then.
    void ask(const QList<Query> &queries, Cache *cache);

private:
    struct Waiting
    {
        Query query;
        QPointer<Cache> cache;
        bool listsKnownAnswers = false;
    };

    explicit QueryPacer(AbstractServer *server);

    void send();
    void sendAll(const QList<Waiting> &questions);
    void refill(qint64 now);

    QPointer<AbstractServer> m_server;
    // Questions waiting, by folded name and type, and in the order they were asked.
    QHash<QByteArray, Waiting> m_waiting;
    QList<QByteArray> m_order;
    // Milliseconds of sending saved up: a send costs SendCost, and a millisecond earns one.
    static constexpr qint64 SendCost = 1000 / SendsPerSecond;
    qint64 m_credit;
    qint64 m_refilled;
    bool m_dropping = false;
    Timer m_timer;
};

} // namespace QMdnsEngine
