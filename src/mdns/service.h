#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMetaType>

namespace QMdnsEngine {

/// A DNS-SD service instance (RFC 6763 section 4.1): the instance name is the first label,
/// e.g. "studio-a" of "studio-a._nmos-node._tcp.local.", the type is the rest.
class Service
{
public:
    QByteArray name() const { return m_name; }
    void setName(const QByteArray &name) { m_name = name; }
    QByteArray type() const { return m_type; }
    void setType(const QByteArray &type) { m_type = type; }
    /// The host of the SRV record, e.g. "studio-a.local.".
    QByteArray hostname() const { return m_hostname; }
    void setHostname(const QByteArray &hostname) { m_hostname = hostname; }
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    /// TXT attributes by key (RFC 6763 section 6.3); a key without "=" has a null value.
    QMap<QByteArray, QByteArray> attributes() const { return m_attributes; }
    void setAttributes(const QMap<QByteArray, QByteArray> &attributes)
    {
        m_attributes = attributes;
    }
    void addAttribute(const QByteArray &key, const QByteArray &value)
    {
        m_attributes.insert(key, value);
    }

    /// The full DNS-SD instance name, e.g. "studio-a._nmos-node._tcp.local.".
    QByteArray fullName() const;

    /// The sender of the message that last added or changed the service: its responder, or
    /// whoever else announced it. Not part of the service's identity or of ==.
    QHostAddress source() const { return m_source; }
    void setSource(const QHostAddress &source) { m_source = source; }

    bool operator==(const Service &other) const;
    bool operator!=(const Service &other) const { return !(*this == other); }

private:
    QByteArray m_name;
    QByteArray m_type;
    QByteArray m_hostname;
    quint16 m_port = 0;
    QMap<QByteArray, QByteArray> m_attributes;
    QHostAddress m_source;
};

} // namespace QMdnsEngine

Q_DECLARE_METATYPE(QMdnsEngine::Service)
