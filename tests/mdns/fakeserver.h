/*
 * Lets a test play the network: FakeServer records what the code under test sends and hands it
 * messages as if they had been received. The functions in records build the DNS records and
 * responses to hand over, with lifetimes in seconds that a test can shorten or set to zero.
 */
#pragma once

#include "mdns/abstractserver.h"
#include "mdns/dns.h"

#include <QList>

// Stands in for the sockets: keeps what is sent and lets a test deliver messages.
class FakeServer : public QMdnsEngine::AbstractServer
{
public:
    // Both lists grow until a test clears them, so clear them before counting what a single step
    // sends.
    QList<QMdnsEngine::Message> multicast;
    QList<QMdnsEngine::Message> unicast;

    void sendMessage(const QMdnsEngine::Message &message) override { unicast.append(message); }
    void sendMessageToAll(const QMdnsEngine::Message &message) override
    {
        multicast.append(message);
    }
    // Receivers connected directly in the same thread have finished when this returns, so a test
    // can check the effects at once.
    void deliver(const QMdnsEngine::Message &message) { emit messageReceived(message); }
};

namespace records {

inline QMdnsEngine::Record make(const QByteArray &name, quint16 type, quint32 ttl,
                                bool flush = false)
{
    QMdnsEngine::Record record;
    record.setName(name);
    record.setType(type);
    record.setTtl(ttl);
    record.setFlushCache(flush);
    return record;
}

// Made without the cache-flush bit, because many instances share one PTR name and must not push
// each other out. The SRV, TXT and address records belong to one host and do set it.
inline QMdnsEngine::Record ptr(const QByteArray &name, const QByteArray &target, quint32 ttl = 4500)
{
    QMdnsEngine::Record record = make(name, QMdnsEngine::PTR, ttl);
    record.setTarget(target);
    return record;
}

inline QMdnsEngine::Record srv(const QByteArray &name, const QByteArray &host, quint16 port,
                               quint32 ttl = 120)
{
    QMdnsEngine::Record record = make(name, QMdnsEngine::SRV, ttl, true);
    record.setTarget(host);
    record.setPort(port);
    return record;
}

inline QMdnsEngine::Record txt(const QByteArray &name,
                               const QMap<QByteArray, QByteArray> &attributes, quint32 ttl = 4500)
{
    QMdnsEngine::Record record = make(name, QMdnsEngine::TXT, ttl, true);
    record.setAttributes(attributes);
    return record;
}

inline QMdnsEngine::Record address(const QByteArray &name, const QString &address,
                                   quint32 ttl = 120)
{
    const QHostAddress host(address);
    QMdnsEngine::Record record = make(
        name, host.protocol() == QAbstractSocket::IPv4Protocol ? QMdnsEngine::A : QMdnsEngine::AAAA,
        ttl, true);
    record.setAddress(host);
    return record;
}

inline QMdnsEngine::Message response(const QList<QMdnsEngine::Record> &answers,
                                     const QList<QMdnsEngine::Record> &additional = {})
{
    QMdnsEngine::Message message;
    message.setResponse(true);
    message.setAddress(QHostAddress(QStringLiteral("192.0.2.10")));
    message.setPort(QMdnsEngine::MdnsPort);
    for (const auto &record : answers)
        message.addRecord(record);
    for (const auto &record : additional)
        message.addAdditionalRecord(record);
    return message;
}

} // namespace records
