/*
 * Decides whether a querier already knows an answer, and addresses a reply back to its sender.
 */
#include "mdns/message.h"

#include "mdns/dns.h"

namespace QMdnsEngine {

bool Message::hasKnownAnswer(const Record &record) const
{
    for (const Record &known : m_records) {
        // For a record of 120 seconds, a known TTL of 60 is enough and 59 is not.
        if (known == record && known.ttl() >= record.ttl() / 2)
            return true;
    }
    return false;
}

void Message::setReplyTo(const Message &query)
{
    m_address = query.address();
    m_port = query.port();
    m_interfaceIndex = query.interfaceIndex();
    m_response = true;
    if (query.port() != MdnsPort) {
        m_transactionId = query.transactionId();
        m_queries = query.queries();
    }
}

} // namespace QMdnsEngine
