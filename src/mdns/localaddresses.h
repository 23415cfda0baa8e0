#pragma once

#include "mdns/message.h"

#include <QHash>
#include <QHostAddress>
#include <QSet>

namespace QMdnsEngine {

/// This machine's addresses by the interfaces that have them, so that each link is sent only
/// the addresses valid on it: RFC 6762 section 6.2, "it MUST include only addresses that are
/// valid on that interface, and MUST NOT include addresses configured on other interfaces".
/// A link-local address from another interface would not even reach this host.
class LocalAddresses
{
public:
    /// The addresses of the machine's interfaces now.
    static LocalAddresses current();

    void add(int interfaceIndex, const QHostAddress &address);

    /// \a message as it may go out on interface \a interfaceIndex: without the A and AAAA
    /// records of addresses that only other interfaces have. Records of addresses that are
    /// not this machine's stay.
    Message forInterface(const Message &message, int interfaceIndex) const;

private:
    bool belongsElsewhere(const Record &record, int interfaceIndex) const;

    // QHostAddress compares and hashes without the scope.
    QHash<QHostAddress, QSet<int>> m_interfaces;
};

} // namespace QMdnsEngine
