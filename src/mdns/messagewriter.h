#pragma once

#include "mdns/message.h"

#include <QByteArray>

namespace QMdnsEngine {

/// Writes \a message as a DNS packet, compressing names (RFC 1035 section 4.1.4). Labels
/// longer than 63 octets are cut to 63. Multicast responses are marked authoritative (RFC
/// 6762 section 18.4).
QByteArray writeMessage(const Message &message);

} // namespace QMdnsEngine
