/*
 * Compares two resource records by the data fields their type uses, so leftovers in other fields
 * do not matter.
 */
#include "mdns/record.h"

#include "mdns/dns.h"

namespace QMdnsEngine {

bool Record::operator==(const Record &other) const
{
    if (m_type != other.m_type || !sameName(m_name, other.m_name))
        return false;
    switch (m_type) {
    case A:
    case AAAA:
        return m_address == other.m_address;
    case PTR:
        return sameName(m_target, other.m_target);
    case SRV:
        return m_priority == other.m_priority && m_weight == other.m_weight
            && m_port == other.m_port && sameName(m_target, other.m_target);
    case TXT:
        return m_attributes == other.m_attributes;
    case NSEC:
        // The type lists are compared in order: the same types in another order make a different
        // record.
        return sameName(m_target, other.m_target) && m_nsecTypes == other.m_nsecTypes;
    default:
        return m_data == other.m_data;
    }
}

} // namespace QMdnsEngine
