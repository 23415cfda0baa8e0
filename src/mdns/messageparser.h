#pragma once

#include "mdns/message.h"

#include <QByteArray>

namespace QMdnsEngine {

/// Parses a DNS message from \a packet into \a message. Returns false for a malformed packet
/// and then sets \a reason (when given) to a short English description; \a message is left
/// unchanged. Records of classes other than IN are skipped.
bool parseMessage(const QByteArray &packet, Message &message, QByteArray *reason = nullptr);

} // namespace QMdnsEngine
