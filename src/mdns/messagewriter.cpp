/*
 * Turns a Message into the bytes of a DNS packet. writeMessage() fills a fresh Writer in wire
 * order: header, questions, then the three record sections. Writer appends big-endian integers,
 * names and type-specific record data to one buffer, and remembers where name suffixes began so
 * that later names can point back to them. Those offsets count from the start of the packet, so
 * the header has to come first and bytes already written must not move.
 */
#include "mdns/messagewriter.h"

#include "mdns/dns.h"

#include <QHash>

#include <algorithm>

namespace QMdnsEngine {

namespace {

// A compression pointer has 14 bits for the offset, so it reaches no further than byte 16383.
constexpr int MaximumPointerOffset = 0x3FFF;

class Writer
{
public:
    QByteArray packet;

    void writeU8(quint8 value) { packet.append(char(value)); }

    void writeU16(quint16 value)
    {
        writeU8(quint8(value >> 8));
        writeU8(quint8(value));
    }

    void writeU32(quint32 value)
    {
        writeU16(quint16(value >> 16));
        writeU16(quint16(value));
    }

    // Overwrites two bytes that are already in the packet; both must exist.
    void setU16(int offset, quint16 value)
    {
        packet[offset] = char(value >> 8);
        packet[offset + 1] = char(value);
    }

    // Writes labels until the rest of the name is already in the packet, then a pointer. With
    // "printer.local." at offset 12, "local." is remembered at 12 + 1 + 7 = 20, so a later
    // "studio.local." becomes the label "studio" and the pointer 0xC014.
    void writeName(const QByteArray &name, bool compress = true)
    {
        QList<QByteArray> labels = splitName(name);
        for (int i = 0; i < labels.size(); ++i) {
            const QByteArray suffix = foldName(joinLabels(labels.mid(i)));
            const auto known = m_names.constFind(suffix);
            if (compress && known != m_names.constEnd()) {
                // The pointer ends the name, so no zero byte follows it.
                writeU16(quint16(0xC000 | known.value()));
                return;
            }
            // Suffixes are remembered even when compress is false: later names may still point
            // here.
            if (packet.size() <= MaximumPointerOffset)
                m_names.insert(suffix, packet.size());
            // A length above 63 would spill into the top two bits, which tell pointers from
            // labels.
            const QByteArray label = labels.at(i).left(63);
            writeU8(quint8(label.size()));
            packet.append(label);
        }
        writeU8(0);
    }

    void writeRecord(const Record &record)
    {
        writeName(record.name());
        writeU16(record.type());
        writeU16(quint16(1 | (record.flushCache() ? 0x8000 : 0)));
        writeU32(record.ttl());
        // Compression makes the data length unknown until the data is written, so a placeholder is
        // patched afterwards. An A record adds 4 bytes: (lengthOffset + 6) - lengthOffset - 2 = 4.
        const int lengthOffset = packet.size();
        writeU16(0);
        writeRecordData(record);
        setU16(lengthOffset, quint16(packet.size() - lengthOffset - 2));
    }

private:
    void writeRecordData(const Record &record)
    {
        switch (record.type()) {
        case A:
            writeU32(record.address().toIPv4Address());
            break;
        case AAAA: {
            const Q_IPV6ADDR address = record.address().toIPv6Address();
            packet.append(reinterpret_cast<const char *>(address.c), 16);
            break;
        }
        case PTR:
            writeName(record.target());
            break;
        case SRV:
            writeU16(record.priority());
            writeU16(record.weight());
            writeU16(record.port());
            writeName(record.target());
            break;
        case TXT:
            writeTxt(record);
            break;
        case NSEC:
            // RFC 4034 section 4.1.1: the next domain name is not compressed.
            writeName(record.target(), false);
            writeNsecTypes(record.nsecTypes());
            break;
        default:
            packet.append(record.data());
            break;
        }
    }

    void writeTxt(const Record &record)
    {
        const auto attributes = record.attributes();
        // RFC 6763 section 6.1: a TXT record holds at least one string, empty if need be.
        if (attributes.isEmpty())
            writeU8(0);
        for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
            QByteArray entry = it.key();
            // A null value gives "key", an empty one "key=".
            if (!it.value().isNull())
                entry += '=' + it.value();
            entry.truncate(255);
            writeU8(quint8(entry.size()));
            packet.append(entry);
        }
    }

    void writeNsecTypes(QList<quint16> types)
    {
        // Sorting brings the types of a window together and puts the windows in ascending order.
        // Types 1 and 28 share window 0: 1 sets 0x40 in byte 0 and 28 sets 0x08 in byte 3, which
        // gives the 4-byte bitmap 40 00 00 08.
        std::sort(types.begin(), types.end());
        int i = 0;
        while (i < types.size()) {
            const int window = types.at(i) >> 8;
            QByteArray bitmap;
            for (; i < types.size() && types.at(i) >> 8 == window; ++i) {
                const int low = types.at(i) & 0xFF;
                if (bitmap.size() <= low / 8)
                    bitmap.append(low / 8 + 1 - bitmap.size(), '\0');
                bitmap[low / 8] = char(quint8(bitmap.at(low / 8)) | (0x80 >> (low % 8)));
            }
            writeU8(quint8(window));
            writeU8(quint8(bitmap.size()));
            packet.append(bitmap);
        }
    }

    QHash<QByteArray, int> m_names;
};

} // namespace

QByteArray writeMessage(const Message &message)
{
    Writer writer;
    writer.writeU16(message.transactionId());
    quint16 flags = 0;
    if (message.isResponse())
        flags |= 0x8400;
    if (message.isTruncated())
        flags |= 0x0200;
    writer.writeU16(flags);
    const auto queries = message.queries();
    const auto answers = message.records();
    const auto authority = message.authorityRecords();
    const auto additional = message.additionalRecords();
    writer.writeU16(quint16(queries.size()));
    writer.writeU16(quint16(answers.size()));
    writer.writeU16(quint16(authority.size()));
    writer.writeU16(quint16(additional.size()));
    for (const Query &query : queries) {
        writer.writeName(query.name());
        writer.writeU16(query.type());
        writer.writeU16(quint16(1 | (query.unicastResponse() ? 0x8000 : 0)));
    }
    // The order must match the counts in the header, since nothing else in the packet separates
    // the sections.
    for (const auto *section : {&answers, &authority, &additional}) {
        for (const Record &record : *section)
            writer.writeRecord(record);
    }
    return writer.packet;
}

} // namespace QMdnsEngine
