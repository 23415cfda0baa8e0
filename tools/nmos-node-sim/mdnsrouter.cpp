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
    for (const QList<Record> &section : {message.records(), message.authorityRecords()}) {
        for (const Record &record : section)
            owners[QMdnsEngine::foldName(record.name())].insert(channel);
    }
}

void MdnsRouter::route(const Message &message)
{
    QSet<QByteArray> names;
    if (message.isResponse()) {
        for (const QList<Record> &section : {message.records(), message.additionalRecords()}) {
            for (const Record &record : section) {
                if (record.type() != QMdnsEngine::PTR)
                    names.insert(QMdnsEngine::foldName(record.name()));
            }
        }
    } else {
        for (const QMdnsEngine::Query &query : message.queries())
            names.insert(QMdnsEngine::foldName(query.name()));
        // Known answers that go on in further packets (RFC 6762 section 7.2) reach the
        // responders they name, which wait for them.
        for (const Record &record : message.records()) {
            names.insert(QMdnsEngine::foldName(record.type() == QMdnsEngine::PTR ? record.target()
                                                                                 : record.name()));
        }
    }
    QSet<MdnsChannel *> receivers;
    for (const QByteArray &name : qAsConst(names))
        receivers.unite(owners.value(name));
    for (MdnsChannel *channel : qAsConst(receivers))
        emit channel->messageReceived(message);
}
