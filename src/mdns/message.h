#pragma once

#include "mdns/query.h"
#include "mdns/record.h"

#include <QHostAddress>
#include <QList>
#include <QMetaType>

#include <array>

namespace QMdnsEngine {

/// A DNS message with the address it came from or goes to.
class Message
{
public:
    QHostAddress address() const { return m_address; }
    void setAddress(const QHostAddress &address) { m_address = address; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    /// Index of the network interface the message arrived on, or 0 when unknown.
    int interfaceIndex() const { return m_interfaceIndex; }
    void setInterfaceIndex(int index) { m_interfaceIndex = index; }

    quint16 transactionId() const { return m_transactionId; }
    void setTransactionId(quint16 id) { m_transactionId = id; }
    bool isResponse() const { return m_response; }
    void setResponse(bool response) { m_response = response; }
    bool isTruncated() const { return m_truncated; }
    void setTruncated(bool truncated) { m_truncated = truncated; }

    QList<Query> queries() const { return m_queries; }
    void addQuery(const Query &query) { m_queries.append(query); }
    /// The answer section; in a query these are the known answers (RFC 6762 section 7.1).
    QList<Record> records() const { return m_records; }
    void addRecord(const Record &record) { m_records.append(record); }
    /// The authority section; a probe carries its proposed records here (RFC 6762 section 8.2).
    QList<Record> authorityRecords() const { return m_authority; }
    void addAuthorityRecord(const Record &record) { m_authority.append(record); }
    QList<Record> additionalRecords() const { return m_additional; }
    void addAdditionalRecord(const Record &record) { m_additional.append(record); }
    /// The answer and additional sections, in that order, for reading both without joining
    /// them into a list of copies.
    std::array<const QList<Record> *, 2> answerSections() const
    {
        return {&m_records, &m_additional};
    }

    /// True when this query lists \a record as a known answer with at least half of its TTL
    /// left, so a responder must not send it (RFC 6762 section 7.1).
    bool hasKnownAnswer(const Record &record) const;

    /// Prepares this message as the reply to \a query: same peer and, for a legacy unicast
    /// query from a port other than 5353, its id and questions (RFC 6762 section 6.7).
    void setReplyTo(const Message &query);

private:
    QHostAddress m_address;
    quint16 m_port = 0;
    int m_interfaceIndex = 0;
    quint16 m_transactionId = 0;
    bool m_response = false;
    bool m_truncated = false;
    QList<Query> m_queries;
    QList<Record> m_records;
    QList<Record> m_authority;
    QList<Record> m_additional;
};

} // namespace QMdnsEngine

Q_DECLARE_METATYPE(QMdnsEngine::Message)
