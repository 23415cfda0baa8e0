/*
 * Turns a received packet into a Message, or refuses it as a whole with a reason. parseMessage()
 * reads the header, checks the counts against the packet size, then takes the questions and the
 * three record sections in wire order. A single Reader carries the offset through the helpers, so
 * each must leave it just behind what it parsed, or the next read starts in the wrong place.
 * Results gather in a local Message and reach the caller's only after the last section has parsed.
 */
#include "mdns/messageparser.h"

#include "mdns/dns.h"

namespace QMdnsEngine {

namespace {

constexpr int HeaderSize = 12;
constexpr int MinimumQuestionSize = 5; // root name, type, class
constexpr int MinimumRecordSize = 11; // root name, type, class, TTL, data length
constexpr quint16 ClassIn = 1;
constexpr quint16 ClassAny = 255;
// The top bit serves three fields: response in the header flags, unicast response in a question's
// class and cache flush in a record's class.
constexpr quint16 TopBit = 0x8000;

// Every read checks its bounds; the first failure keeps its reason and all later reads fail.
class Reader
{
public:
    // Points into the packet without copying it, so the packet must outlive the Reader.
    explicit Reader(const QByteArray &packet)
        : m_data(reinterpret_cast<const quint8 *>(packet.constData())), m_size(packet.size())
    {
    }

    int offset() const { return m_offset; }
    int size() const { return m_size; }
    const char *reason() const { return m_reason; }

    bool fail(const char *reason)
    {
        if (!m_reason)
            m_reason = reason;
        return false;
    }

    bool readU8(quint8 &value)
    {
        if (m_offset + 1 > m_size)
            return fail("truncated");
        value = m_data[m_offset++];
        return true;
    }

    bool readU16(quint16 &value)
    {
        if (m_offset + 2 > m_size)
            return fail("truncated");
        // Network byte order: octets 0x14 and 0xE9 give 0x14E9, which is 5353.
        value = quint16(m_data[m_offset] << 8 | m_data[m_offset + 1]);
        m_offset += 2;
        return true;
    }

    bool readU32(quint32 &value)
    {
        quint16 high = 0;
        quint16 low = 0;
        if (!readU16(high) || !readU16(low))
            return false;
        value = quint32(high) << 16 | low;
        return true;
    }

    bool readBytes(int length, QByteArray &bytes)
    {
        if (length < 0 || m_offset + length > m_size)
            return fail("truncated");
        bytes = QByteArray(reinterpret_cast<const char *>(m_data + m_offset), length);
        m_offset += length;
        return true;
    }

    // RFC 1035 section 4.1.4: a pointer must lead strictly before every octet of the name
    // read so far, so that following pointers always moves backwards and cannot loop.
    bool readName(QByteArray &name)
    {
        QList<QByteArray> labels;
        int position = m_offset;
        int lowest = m_offset;
        // Starts at 1 for the closing zero octet: "studio.local." counts 1 + 7 + 6 = 14.
        int wireLength = 1;
        bool jumped = false;
        for (;;) {
            if (position >= m_size)
                return fail("name runs past the end");
            const quint8 length = m_data[position];
            if ((length & 0xC0) == 0xC0) {
                if (position + 1 >= m_size)
                    return fail("truncated compression pointer");
                // Octets 0xC0 0x0C at offset 40 lead to offset 12, the first octet after the
                // header. Reading resumes at 42, behind the first pointer; later jumps leave
                // m_offset alone.
                const int target = (length & 0x3F) << 8 | m_data[position + 1];
                if (target >= lowest)
                    return fail("compression pointer does not point backwards");
                if (!jumped)
                    m_offset = position + 2;
                jumped = true;
                position = target;
                // Each jump lowers the limit, so the next pointer must go further back still and
                // the loop ends.
                lowest = target;
                continue;
            }
            // With both top bits set handled above, the patterns 01 and 10 are left to refuse,
            // which caps a label at 63 octets.
            if (length & 0xC0)
                return fail("unknown label type");
            if (length == 0) {
                if (!jumped)
                    m_offset = position + 1;
                break;
            }
            // RFC 1035 section 2.3.4: names are at most 255 octets on the wire.
            wireLength += length + 1;
            if (wireLength > 255)
                return fail("name longer than 255 octets");
            if (position + 1 + length > m_size)
                return fail("label runs past the end");
            labels.append(
                QByteArray(reinterpret_cast<const char *>(m_data + position + 1), length));
            position += 1 + length;
        }
        name = joinLabels(labels);
        // The root name has no labels and joins to an empty string, so it is written as a lone
        // dot.
        if (name.isEmpty())
            name = ".";
        return true;
    }

private:
    const quint8 *m_data;
    int m_size;
    int m_offset = 0;
    const char *m_reason = nullptr;
};

bool readTxt(Reader &reader, int end, Record &record)
{
    QMap<QByteArray, QByteArray> attributes;
    while (reader.offset() < end) {
        quint8 length = 0;
        QByteArray entry;
        if (!reader.readU8(length))
            return false;
        // readBytes() checks only against the packet, so a string reaching into the next record
        // has to be caught here.
        if (reader.offset() + length > end)
            return reader.fail("TXT string runs past its record");
        if (!reader.readBytes(length, entry))
            return false;
        // RFC 6763 section 6.4: an empty key is ignored, and only the first occurrence of a
        // key counts; "key" without "=" is present with no value.
        const int equals = entry.indexOf('=');
        // The first "=" splits: "path=/a=b" has the key "path" and the value "/a=b".
        const QByteArray key = equals < 0 ? entry : entry.left(equals);
        if (key.isEmpty() || attributes.contains(key))
            continue;
        // Without "=" the value is a null QByteArray; "key=" gives an empty one that is not null,
        // so isNull() tells the two apart.
        attributes.insert(
            key,
            equals < 0 ? QByteArray()
                       : QByteArray(entry.constData() + equals + 1, entry.size() - equals - 1));
    }
    record.setAttributes(attributes);
    return true;
}

// RFC 4034 section 4.1.2: window blocks in increasing order, each with 1 to 32 octets.
// Only reads within the record; false for a bitmap that breaks these rules.
bool readNsecTypes(Reader &reader, int end, Record &record)
{
    // Reads are checked against end first, and end lies within the packet, so a failure here
    // stores no reason in the Reader and the caller can carry on with the next record.
    QList<quint16> types;
    int lastWindow = -1;
    while (reader.offset() < end) {
        quint8 window = 0;
        quint8 length = 0;
        QByteArray bitmap;
        if (reader.offset() + 2 > end || !reader.readU8(window) || !reader.readU8(length))
            return false;
        if (window <= lastWindow || length < 1 || length > 32 || reader.offset() + length > end
            || !reader.readBytes(length, bitmap))
            return false;
        lastWindow = window;
        for (int i = 0; i < length; ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                // Bits count from the most significant: in window 0, octet 3 with mask 0x08 is bit
                // 4, so the type is 3 * 8 + 4 = 28, AAAA.
                if (quint8(bitmap.at(i)) & (0x80 >> bit))
                    types.append(quint16(window << 8 | (i * 8 + bit)));
            }
        }
    }
    record.setNsecTypes(types);
    return true;
}

// The record's type must be set before the call. On success the offset stands exactly at end,
// whichever case ran. This function only ever clears keep, for a bad NSEC bitmap, and otherwise
// leaves the caller's value.
bool readRecordData(Reader &reader, int end, Record &record, bool &keep)
{
    QByteArray bytes;
    switch (record.type()) {
    case A:
    case AAAA: {
        const int expected = record.type() == A ? 4 : 16;
        if (end - reader.offset() != expected)
            return reader.fail("bad address length");
        if (!reader.readBytes(expected, bytes))
            return false;
        const auto *raw = reinterpret_cast<const quint8 *>(bytes.constData());
        if (record.type() == A)
            record.setAddress(
                QHostAddress(quint32(raw[0] << 24 | raw[1] << 16 | raw[2] << 8 | raw[3])));
        else
            record.setAddress(QHostAddress(raw));
        return true;
    }
    case PTR: {
        QByteArray target;
        if (!reader.readName(target))
            return false;
        record.setTarget(target);
        // readName() is not bounded by the record, so the length is checked afterwards. A
        // compressed target counts only up to the end of its first pointer.
        return reader.offset() == end || reader.fail("PTR data length mismatch");
    }
    case SRV: {
        quint16 priority = 0;
        quint16 weight = 0;
        quint16 port = 0;
        QByteArray target;
        if (!reader.readU16(priority) || !reader.readU16(weight) || !reader.readU16(port)
            || !reader.readName(target))
            return false;
        record.setPriority(priority);
        record.setWeight(weight);
        record.setPort(port);
        record.setTarget(target);
        return reader.offset() == end || reader.fail("SRV data length mismatch");
    }
    case TXT:
        return readTxt(reader, end, record);
    case NSEC: {
        QByteArray next;
        if (!reader.readName(next))
            return false;
        if (reader.offset() > end)
            return reader.fail("NSEC name runs past its record");
        record.setTarget(next);
        // Some responders write bitmaps with empty windows. The record length still frames
        // the record, so only this record is dropped, not the answers around it.
        if (!readNsecTypes(reader, end, record)) {
            keep = false;
            QByteArray rest;
            // Skips from where the bitmap stopped to the end of the record.
            return reader.readBytes(end - reader.offset(), rest);
        }
        return true;
    }
    // Other types keep their raw octets; a compression pointer among them is not followed.
    default:
        if (!reader.readBytes(end - reader.offset(), bytes))
            return false;
        record.setData(bytes);
        return true;
    }
}

bool readRecord(Reader &reader, Record &record, bool &keep)
{
    QByteArray name;
    quint16 type = 0;
    quint16 recordClass = 0;
    quint32 ttl = 0;
    quint16 length = 0;
    if (!reader.readName(name) || !reader.readU16(type) || !reader.readU16(recordClass)
        || !reader.readU32(ttl) || !reader.readU16(length))
        return false;
    const int end = reader.offset() + length;
    if (end > reader.size())
        return reader.fail("record data runs past the end");
    record.setName(name);
    record.setType(type);
    record.setFlushCache(recordClass & TopBit);
    record.setTtl(ttl);
    // Class 0x8001 means IN with the cache-flush bit. Records of other classes are still parsed,
    // since the offset must move past them, and a malformed one fails the packet.
    keep = (recordClass & ~TopBit) == ClassIn;
    return readRecordData(reader, end, record, keep);
}

} // namespace

bool parseMessage(const QByteArray &packet, Message &message, QByteArray *reason)
{
    Reader reader(packet);
    quint16 id = 0;
    quint16 flags = 0;
    // Questions, answers, authority and additional records, in wire order. A packet of 40 octets
    // has 28 after the header: room for two records of at least 11 octets, while a claim of three
    // is refused.
    quint16 counts[4] = {};
    bool ok = reader.readU16(id) && reader.readU16(flags);
    for (quint16 &count : counts)
        ok = ok && reader.readU16(count);

    // Refuse counts that cannot fit before parsing, so a small packet cannot claim a lot.
    if (ok
        && qint64(counts[0]) * MinimumQuestionSize
                + (qint64(counts[1]) + counts[2] + counts[3]) * MinimumRecordSize
            > packet.size() - HeaderSize)
        ok = reader.fail("counts beyond the packet");

    Message parsed;
    parsed.setTransactionId(id);
    parsed.setResponse(flags & TopBit);
    parsed.setTruncated(flags & 0x0200);
    for (int i = 0; ok && i < counts[0]; ++i) {
        QByteArray name;
        quint16 type = 0;
        quint16 queryClass = 0;
        ok = reader.readName(name) && reader.readU16(type) && reader.readU16(queryClass);
        const quint16 plainClass = queryClass & ~TopBit;
        if (ok && (plainClass == ClassIn || plainClass == ClassAny)) {
            Query query(name, type);
            query.setUnicastResponse(queryClass & TopBit);
            parsed.addQuery(query);
        }
    }
    for (int section = 1; section < 4; ++section) {
        for (int i = 0; ok && i < counts[section]; ++i) {
            Record record;
            bool keep = false;
            ok = readRecord(reader, record, keep);
            if (!ok || !keep)
                continue;
            if (section == 1)
                parsed.addRecord(record);
            else if (section == 2)
                parsed.addAuthorityRecord(record);
            else
                parsed.addAdditionalRecord(record);
        }
    }
    // Each failure has passed through Reader::fail(), so reason() is set here.
    if (!ok) {
        if (reason)
            *reason = reader.reason();
        return false;
    }
    // The packet does not hold these, so the caller sets them on message before the call; without
    // this copy the assignment below would reset them.
    parsed.setAddress(message.address());
    parsed.setPort(message.port());
    parsed.setInterfaceIndex(message.interfaceIndex());
    message = parsed;
    return true;
}

} // namespace QMdnsEngine
