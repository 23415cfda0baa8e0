/*
 * Filters an outgoing message for one link. current() takes a snapshot of which interfaces hold
 * each local address, and forInterface() then copies a message, leaving out the address records
 * that belongsElsewhere() rejects. Interfaces that change later are not noticed, so a new snapshot
 * is needed.
 */
#include "mdns/localaddresses.h"

#include "mdns/dns.h"

#include <QNetworkInterface>

namespace QMdnsEngine {

LocalAddresses LocalAddresses::current()
{
    LocalAddresses local;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            local.add(interface.index(), entry.ip());
    }
    return local;
}

void LocalAddresses::add(int interfaceIndex, const QHostAddress &address)
{
    // The same address may sit on several interfaces; each index is kept, and a repeated one
    // changes nothing.
    m_interfaces[address].insert(interfaceIndex);
}

bool LocalAddresses::belongsElsewhere(const Record &record, int interfaceIndex) const
{
    if (record.type() != A && record.type() != AAAA)
        return false;
    const auto found = m_interfaces.constFind(record.address());
    // With an address held by interfaces 2 and 3, a record of it stays for 2 and is dropped for 4;
    // an address found on no interface stays.
    return found != m_interfaces.constEnd() && !found->contains(interfaceIndex);
}

Message LocalAddresses::forInterface(const Message &message, int interfaceIndex) const
{
    Message result;
    result.setAddress(message.address());
    result.setPort(message.port());
    // Keeps the message's own index, not the one being filtered for.
    result.setInterfaceIndex(message.interfaceIndex());
    result.setTransactionId(message.transactionId());
    result.setResponse(message.isResponse());
    result.setTruncated(message.isTruncated());
    const auto queries = message.queries();
    for (const Query &query : queries)
        result.addQuery(query);
    const auto records = message.records();
    for (const Record &record : records) {
        if (!belongsElsewhere(record, interfaceIndex))
            result.addRecord(record);
    }
    const auto authority = message.authorityRecords();
    for (const Record &record : authority) {
        if (!belongsElsewhere(record, interfaceIndex))
            result.addAuthorityRecord(record);
    }
    const auto additional = message.additionalRecords();
    for (const Record &record : additional) {
        if (!belongsElsewhere(record, interfaceIndex))
            result.addAdditionalRecord(record);
    }
    return result;
}

} // namespace QMdnsEngine
