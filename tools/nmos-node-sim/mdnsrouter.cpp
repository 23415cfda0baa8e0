/*
 * Lets many channels share one multicast DNS server by remembering which channel has sent which
 * record names. Sending through a channel records its names as owned, then passes the message to
 * the server; receiving looks the names up in that table and emits the message on the owners'
 * channels. Responses are passed on whole, while queries are cut into one part per owner. A name
 * that no channel has sent leads nowhere, so a channel has to send before it can receive.
 */
#include "mdnsrouter.h"

#include "mdns/dns.h"

#include <algorithm>

using QMdnsEngine::Message;
using QMdnsEngine::Record;

MdnsChannel::MdnsChannel(MdnsRouter *router, QObject *parent)
    : AbstractServer(parent), router(router)
{
}

void MdnsChannel::sendMessage(const Message &message)
{
    // Ownership is recorded before the message leaves, so that a reply finds the channel in the
    // table.
    router->learn(this, message);
    router->server->sendMessage(message);
}

void MdnsChannel::sendMessageToAll(const Message &message)
{
    router->learn(this, message);
    router->server->sendMessageToAll(message);
    if (hasAnnounced || !message.isResponse())
        return;
    const QList<Record> records = message.records();
    // A record with TTL 0 is a goodbye, so withdrawing a service does not count as announcing it.
    hasAnnounced = std::any_of(records.begin(), records.end(), [](const Record &record) {
        return record.type() == QMdnsEngine::SRV && record.ttl() > 0;
    });
    if (hasAnnounced)
        emit announced();
}

MdnsRouter::MdnsRouter(QMdnsEngine::AbstractServer *server, QObject *parent)
    : QObject(parent), server(server)
{
    connect(server, &QMdnsEngine::AbstractServer::messageReceived, this, &MdnsRouter::route);
}

MdnsChannel *MdnsRouter::addChannel()
{
    return new MdnsChannel(this, this);
}

void MdnsRouter::learn(MdnsChannel *channel, const Message &message)
{
    // Authority records count because a probe carries its proposed records there: the channel must
    // already hear about a conflict while it is still probing. A name can have several owners, and
    // sending it again changes nothing in the set.
    for (const QList<Record> &section : {message.records(), message.authorityRecords()}) {
        for (const Record &record : section)
            owners[QMdnsEngine::foldName(record.name())].insert(channel);
    }
}

void MdnsRouter::route(const Message &message)
{
    if (!message.isResponse()) {
        routeQuery(message);
        return;
    }
    QSet<QByteArray> names;
    for (const QList<Record> &section : {message.records(), message.additionalRecords()}) {
        for (const Record &record : section) {
            if (record.type() != QMdnsEngine::PTR)
                names.insert(QMdnsEngine::foldName(record.name()));
        }
    }
    // Uniting the owner sets gives a channel the response once, even when it owns several of the
    // names in it.
    QSet<MdnsChannel *> receivers;
    for (const QByteArray &name : qAsConst(names))
        receivers.unite(owners.value(name));
    for (MdnsChannel *channel : qAsConst(receivers))
        emit channel->messageReceived(message);
}

// Each owner gets the questions and known answers that name it (a PTR record by its target),
// not the whole query: one host's query for thousands of names would otherwise reach
// thousands of nodes, each going through all of it. Known answers that go on in further
// packets (RFC 6762 section 7.2) reach the responders they name, which wait for them.
void MdnsRouter::routeQuery(const Message &message)
{
    QHash<MdnsChannel *, Message> parts;
    // Creates a channel's part on first use, with the sender's address, port and transaction id,
    // so that the channel can reply as if it had the original. The returned reference is for
    // immediate use, since a later insert may invalidate it.
    const auto partOf = [&](MdnsChannel *channel) -> Message & {
        auto part = parts.find(channel);
        if (part == parts.end()) {
            Message empty;
            empty.setAddress(message.address());
            empty.setPort(message.port());
            empty.setInterfaceIndex(message.interfaceIndex());
            empty.setTransactionId(message.transactionId());
            empty.setTruncated(message.isTruncated());
            part = parts.insert(channel, empty);
        }
        return *part;
    };
    for (const QMdnsEngine::Query &query : message.queries()) {
        for (MdnsChannel *channel : owners.value(QMdnsEngine::foldName(query.name())))
            partOf(channel).addQuery(query);
    }
    // For a known answer that points from "_nmos-node._tcp.local." to one instance, the instance
    // name is looked up, so its owner gets the record and the other nodes of that type do not.
    for (const Record &record : message.records()) {
        const QByteArray &named
            = record.type() == QMdnsEngine::PTR ? record.target() : record.name();
        for (MdnsChannel *channel : owners.value(QMdnsEngine::foldName(named)))
            partOf(channel).addRecord(record);
    }
    // A probe's proposed records go with its questions.
    for (auto part = parts.begin(); part != parts.end(); ++part) {
        if (part->queries().isEmpty())
            continue;
        for (const Record &record : message.authorityRecords())
            part->addAuthorityRecord(record);
    }
    // Delivery waits until the parts are complete, so each channel gets its questions and known
    // answers in a single message.
    for (auto part = parts.cbegin(); part != parts.cend(); ++part)
        emit part.key()->messageReceived(part.value());
}
