/*
 * Claims a host name under "local" and then answers address queries for it. One timer drives the
 * claim: it sends the probes, then marks the name registered and announces its addresses. Incoming
 * responses are checked for conflicts at every stage, and a conflict picks the next numbered name
 * and starts the probing over. Queries are answered only while the name is registered. Probes,
 * announcements, answers and the conflict check all take their records from the same function, so
 * they agree on what this host owns.
 */
#include "mdns/hostname.h"

#include "mdns/dns.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QSysInfo>

namespace QMdnsEngine {

namespace {

// Loopback addresses are collected apart, as they are of no use to other hosts and serve only when
// nothing else is up.
QList<QHostAddress> localAddresses()
{
    QList<QHostAddress> addresses;
    QList<QHostAddress> loopback;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            QHostAddress address = entry.ip();
            // A scope id has meaning on this machine only, and an AAAA record has no field for it.
            address.setScopeId(QString());
            (flags.testFlag(QNetworkInterface::IsLoopBack) ? loopback : addresses).append(address);
        }
    }
    // A machine with loopback only (an isolated network namespace) still answers for it.
    return addresses.isEmpty() ? loopback : addresses;
}

} // namespace

Hostname::Hostname(AbstractServer *server, QObject *parent)
    : Hostname(server, QByteArray(), {}, parent)
{
}

Hostname::Hostname(AbstractServer *server, const QByteArray &name,
                   const QList<QHostAddress> &addresses, QObject *parent)
    : QObject(parent), m_server(server), m_addresses(addresses)
{
    // Only the first label of the machine name is used: "press.example.net" gives "press". A name
    // passed in is not split; its dots get escaped later. The cut at 60 bytes leaves room for a
    // suffix such as "-12" within the 63 bytes DNS allows a label.
    m_baseName = name.isEmpty()
        ? QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0).toUtf8().left(60)
        : name.left(60);
    if (m_baseName.isEmpty())
        m_baseName = "host";
    connect(server, &AbstractServer::messageReceived, this, &Hostname::onMessageReceived);
    connect(&m_timer, &Timer::timeout, this, &Hostname::onTimeout);
    startProbing();
}

// Without fixed addresses the interfaces are read anew on each call, so a changed address shows up
// in the next message without any restart.
QList<Record> Hostname::addressRecords() const
{
    QList<Record> records;
    const auto addresses = m_addresses.isEmpty() ? localAddresses() : m_addresses;
    for (const QHostAddress &address : addresses) {
        Record record;
        record.setName(m_hostname);
        record.setType(address.protocol() == QAbstractSocket::IPv4Protocol ? A : AAAA);
        record.setAddress(address);
        record.setTtl(HostTtl);
        // Marks the addresses as the complete set for this name and type, so that receivers let go
        // of older ones.
        record.setFlushCache(true);
        records.append(record);
    }
    return records;
}

// Both counters must go back to zero, or a renamed host would skip its probes. With base name
// "press", attempt 1 gives "press.local." and attempt 2 "press-2.local.".
void Hostname::startProbing()
{
    m_hostname = joinLabels(
        {m_attempt == 1 ? m_baseName : m_baseName + '-' + QByteArray::number(m_attempt), "local"});
    m_probesSent = 0;
    m_announcements = 0;
    // RFC 6762 section 8.1: the first probe waits a random 0 to 250 ms.
    m_timer.start(QRandomGenerator::global()->bounded(int(ProbeInterval)));
}

// Each timeout takes one step. The first three send probes, the fourth comes 250 ms after the last
// probe, which leaves time for objections, then registers and announces. The fifth, a second
// later, announces again and starts no further timer.
void Hostname::onTimeout()
{
    if (!m_server)
        return;
    if (m_probesSent < ProbeCount) {
        // RFC 6762 section 8.2: a probe asks for ANY with the proposed records as authority.
        Message probe;
        Query query(m_hostname, ANY);
        query.setUnicastResponse(true);
        probe.addQuery(query);
        const auto records = addressRecords();
        for (const Record &record : records)
            probe.addAuthorityRecord(record);
        m_server->sendMessageToAll(probe);
        ++m_probesSent;
        m_timer.start(ProbeInterval);
        return;
    }
    if (!m_registered) {
        m_registered = true;
        qCDebug(lcMdns) << "Registered host name" << m_hostname;
        emit registeredChanged(true);
    }
    // RFC 6762 section 8.3: announce at least twice, one second apart.
    announce();
    if (++m_announcements < 2)
        m_timer.start(AnnounceInterval);
}

void Hostname::announce()
{
    Message message;
    message.setResponse(true);
    const auto records = addressRecords();
    for (const Record &record : records)
        message.addRecord(record);
    m_server->sendMessageToAll(message);
}

// A conflict is a live address record with our name but an address we do not have. Our own records
// heard back, or another responder giving the same data, do not count, nor do goodbyes with TTL 0.
bool Hostname::conflicts(const Message &message) const
{
    const QList<Record> ours = addressRecords();
    for (const QList<Record> *section : message.answerSections()) {
        for (const Record &record : *section) {
            if ((record.type() == A || record.type() == AAAA) && record.ttl() > 0
                && sameName(record.name(), m_hostname) && !ours.contains(record))
                return true;
        }
    }
    return false;
}

void Hostname::onMessageReceived(const Message &message)
{
    if (!m_server)
        return;
    if (message.isResponse()) {
        if (!conflicts(message))
            return;
        qCDebug(lcMdns) << "Host name" << m_hostname << "is taken";
        ++m_attempt;
        // Listeners hear of the loss only if they were told of the registration; a conflict during
        // probing changes the name silently.
        if (m_registered) {
            m_registered = false;
            emit registeredChanged(false);
        }
        startProbing();
        return;
    }
    // Until the probes are through, the name may belong to another host, so queries for it get no
    // answer.
    if (m_registered)
        answer(message);
}

void Hostname::answer(const Message &message)
{
    Message reply;
    reply.setReplyTo(message);
    // A source port other than 5353 marks a simple resolver that does not listen to the group. One
    // matching question that asks for a unicast response also turns the whole reply to unicast.
    bool unicast = message.port() != MdnsPort;
    const auto records = addressRecords();
    const auto queries = message.queries();
    for (const Query &query : queries) {
        if (!sameName(query.name(), m_hostname))
            continue;
        unicast = unicast || query.unicastResponse();
        for (Record record : records) {
            if (query.type() != ANY && query.type() != record.type())
                continue;
            // Leaves out what the asker already knows, and what an earlier question of the same
            // message brought in, such as A followed by ANY.
            if (message.hasKnownAnswer(record) || reply.records().contains(record))
                continue;
            // RFC 6762 section 6.7: legacy unicast answers carry no cache-flush bit and a
            // TTL of at most 10 seconds.
            if (message.port() != MdnsPort) {
                record.setFlushCache(false);
                record.setTtl(qMin<quint32>(record.ttl(), 10));
            }
            reply.addRecord(record);
        }
    }
    if (reply.records().isEmpty())
        return;
    // Unique records are answered at once (RFC 6762 section 6).
    if (unicast)
        m_server->sendMessage(reply);
    else
        m_server->sendMessageToAll(reply);
}

} // namespace QMdnsEngine
