#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMetaType>

namespace QMdnsEngine {

/// One DNS resource record. Which data fields apply depends on type(): address() for A and
/// AAAA; target() for PTR, SRV (its host) and NSEC (next domain name); priority(), weight()
/// and port() for SRV; attributes() for TXT; nsecTypes() for NSEC; data() holds the raw
/// record data of every other type.
class Record
{
public:
    QByteArray name() const { return m_name; }
    void setName(const QByteArray &name) { m_name = name; }
    quint16 type() const { return m_type; }
    void setType(quint16 type) { m_type = type; }
    /// The mDNS cache-flush bit (RFC 6762 section 10.2).
    bool flushCache() const { return m_flushCache; }
    void setFlushCache(bool flushCache) { m_flushCache = flushCache; }
    /// Time to live in seconds; 0 announces that the record goes away (RFC 6762 section 10.1).
    quint32 ttl() const { return m_ttl; }
    void setTtl(quint32 ttl) { m_ttl = ttl; }

    QHostAddress address() const { return m_address; }
    void setAddress(const QHostAddress &address) { m_address = address; }
    QByteArray target() const { return m_target; }
    void setTarget(const QByteArray &target) { m_target = target; }
    quint16 priority() const { return m_priority; }
    void setPriority(quint16 priority) { m_priority = priority; }
    quint16 weight() const { return m_weight; }
    void setWeight(quint16 weight) { m_weight = weight; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    QMap<QByteArray, QByteArray> attributes() const { return m_attributes; }
    void setAttributes(const QMap<QByteArray, QByteArray> &attributes)
    {
        m_attributes = attributes;
    }
    QList<quint16> nsecTypes() const { return m_nsecTypes; }
    void setNsecTypes(const QList<quint16> &types) { m_nsecTypes = types; }
    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

    /// True for the same resource record: name (case-insensitive), type and data. TTL and the
    /// cache-flush bit are not part of a record's identity (RFC 6762 section 10.2).
    bool operator==(const Record &other) const;
    bool operator!=(const Record &other) const { return !(*this == other); }

private:
    QByteArray m_name;
    quint16 m_type = 0;
    bool m_flushCache = false;
    quint32 m_ttl = 0;
    QHostAddress m_address;
    QByteArray m_target;
    quint16 m_priority = 0;
    quint16 m_weight = 0;
    quint16 m_port = 0;
    QMap<QByteArray, QByteArray> m_attributes;
    QList<quint16> m_nsecTypes;
    QByteArray m_data;
};

} // namespace QMdnsEngine

Q_DECLARE_METATYPE(QMdnsEngine::Record)
