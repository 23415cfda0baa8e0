/*
 * Builds a service's full DNS name and compares services by value.
 */
#include "mdns/service.h"

#include "mdns/dns.h"

namespace QMdnsEngine {

QByteArray Service::fullName() const
{
    return joinLabels({m_name}) + m_type;
}

bool Service::operator==(const Service &other) const
{
    // The instance name is compared byte for byte, so case matters.
    return m_name == other.m_name && sameName(m_type, other.m_type)
        && sameName(m_hostname, other.m_hostname) && m_port == other.m_port
        && m_attributes == other.m_attributes;
}

} // namespace QMdnsEngine
