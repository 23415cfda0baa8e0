#include "mdns/querypacer.h"

#include "mdns/dns.h"
#include "mdns/messagewriter.h"

namespace QMdnsEngine {

namespace {

// RFC 6762 section 17: a packet carries at most 9000 bytes of DNS message.
constexpr int MaximumMessageSize = 9000;
constexpr int HeaderSize = 12;

QByteArray keyOf(const Query &query)
{
    return foldName(query.name()) + '\0' + QByteArray::number(query.type());
}

// Bytes a question takes at most: its name, type and class.
int questionSize(const Query &query)
{
    return query.name().size() + 2 + 4;
}

// Bytes a known answer takes at most in a packet (written alone, without name compression).
int knownAnswerSize(const Record &record)
{
    Message alone;
    alone.addRecord(record);
    return writeMessage(alone).size() - HeaderSize;
}

} // namespace

QueryPacer *QueryPacer::of(AbstractServer *server)
{
    if (auto *pacer = server->findChild<QueryPacer *>(QString(), Qt::FindDirectChildrenOnly))
        return pacer;
    return new QueryPacer(server);
}

QueryPacer::QueryPacer(AbstractServer *server)
    : QObject(server), m_server(server), m_credit(MaximumBurst * SendCost), m_refilled(Timer::now())
{
    connect(&m_timer, &Timer::timeout, this, &QueryPacer::send);
}

void QueryPacer::ask(const QList<Query> &queries, Cache *cache)
{
    for (const Query &query : queries) {
        const QByteArray key = keyOf(query);
        const auto waiting = m_waiting.find(key);
        if (waiting != m_waiting.end()) {
            // Askers with different caches know different answers: list none.
            if (waiting->cache != cache)
                waiting->listsKnownAnswers = false;
            continue;
        }
        if (m_waiting.size() >= MaximumWaiting) {
            if (!m_dropping)
                qCDebug(lcMdns) << "Too many questions waiting to be sent: dropping new ones";
            m_dropping = true;
            continue;
        }
        m_waiting.insert(key, {query, cache, cache != nullptr});
        m_order.append(key);
    }
    send();
}

void QueryPacer::refill(qint64 now)
{
    m_credit = qMin(m_credit + (now - m_refilled), MaximumBurst * SendCost);
    m_refilled = now;
}

void QueryPacer::send()
{
    if (m_waiting.isEmpty())
        return;
    const qint64 now = Timer::now();
    refill(now);
    if (m_credit < SendCost) {
        m_timer.start(SendCost - m_credit);
        return;
    }
    QList<Waiting> questions;
    for (const QByteArray &key : qAsConst(m_order))
        questions.append(m_waiting.take(key));
    m_order.clear();
    m_credit -= SendCost;
    m_dropping = false;
    sendAll(questions);
}

void QueryPacer::sendAll(const QList<Waiting> &questions)
{
    if (!m_server)
        return;
    Message message;
    int size = HeaderSize;
    const auto flush = [&](bool truncated) {
        message.setTruncated(truncated);
        m_server->sendMessageToAll(message);
        message = Message();
        size = HeaderSize;
    };
    for (const Waiting &waiting : questions) {
        // Nobody is left to hear the answers.
        if (waiting.listsKnownAnswers && !waiting.cache)
            continue;
        const QList<Record> known = waiting.listsKnownAnswers
            ? waiting.cache->knownAnswers(waiting.query.name(), waiting.query.type())
            : QList<Record>();
        QList<int> knownSizes;
        int knownTotal = 0;
        for (const Record &record : known) {
            knownSizes.append(knownAnswerSize(record));
            knownTotal += knownSizes.last();
        }
        // A packet holding only the end of the previous question's known answers ends its
        // list; a question that does not fit with its answers starts a packet of its own.
        const bool continuation = message.queries().isEmpty() && !message.records().isEmpty();
        if (continuation
            || (!message.queries().isEmpty()
                && size + questionSize(waiting.query) + knownTotal > MaximumMessageSize))
            flush(false);
        message.addQuery(waiting.query);
        size += questionSize(waiting.query);
        for (int i = 0; i < known.size(); ++i) {
            if (size + knownSizes.at(i) > MaximumMessageSize && !message.records().isEmpty())
                flush(true);
            message.addRecord(known.at(i));
            size += knownSizes.at(i);
        }
    }
    if (!message.queries().isEmpty() || !message.records().isEmpty())
        flush(false);
}

} // namespace QMdnsEngine
