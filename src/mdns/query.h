#pragma once

#include <QByteArray>

namespace QMdnsEngine {

/// One question of a DNS message.
class Query
{
public:
    Query() = default;
    Query(const QByteArray &name, quint16 type) : m_name(name), m_type(type) { }

    QByteArray name() const { return m_name; }
    void setName(const QByteArray &name) { m_name = name; }
    quint16 type() const { return m_type; }
    void setType(quint16 type) { m_type = type; }
    /// The "QU" bit: the asker prefers a unicast answer (RFC 6762 section 5.4).
    bool unicastResponse() const { return m_unicastResponse; }
    void setUnicastResponse(bool unicastResponse) { m_unicastResponse = unicastResponse; }

private:
    QByteArray m_name;
    quint16 m_type = 0;
    bool m_unicastResponse = false;
};

} // namespace QMdnsEngine
