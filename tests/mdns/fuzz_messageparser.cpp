#include "mdns/messageparser.h"

#include "mdns/messagewriter.h"

#include <cstdint>
#include <cstdlib>

using namespace QMdnsEngine;

// Any input either fails to parse or parses into a message that survives a write and parse
// unchanged in size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray packet
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    Message message;
    if (!parseMessage(packet, message))
        return 0;
    Message again;
    if (!parseMessage(writeMessage(message), again)
        || again.queries().size() != message.queries().size()
        || again.records().size() != message.records().size()
        || again.authorityRecords().size() != message.authorityRecords().size()
        || again.additionalRecords().size() != message.additionalRecords().size())
        std::abort();
    return 0;
}
