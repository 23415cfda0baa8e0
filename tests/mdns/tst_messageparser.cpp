/*
 * Sends DNS messages through writeMessage and back through parseMessage, then feeds the parser
 * packets written by hand. The round trips show that both functions agree with each other; the hex
 * literals pin the wire format itself, where the same mistake on both sides would otherwise cancel
 * out. Table-driven tests take their rows from the slot of the same name with _data added, which
 * Qt Test runs first. A broken packet must give false and a reason and leave the caller's message
 * as it was, while a bad NSEC bitmap costs just that record.
 */
#include "mdns/messageparser.h"

#include "mdns/dns.h"
#include "mdns/messagewriter.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

Record record(const QByteArray &name, quint16 type, quint32 ttl, bool flush)
{
    Record r;
    r.setName(name);
    r.setType(type);
    r.setTtl(ttl);
    r.setFlushCache(flush);
    return r;
}

// A response with every record type and several shared name suffixes.
Message richMessage()
{
    // Owner names and targets overlap, so the written packet contains compression pointers and
    // malformed_data can cut it in the middle of one.
    Message message;
    message.setResponse(true);
    Record ptr = record("_nmos-node._tcp.local.", PTR, 4500, false);
    ptr.setTarget("studio-a._nmos-node._tcp.local.");
    Record srv = record("studio-a._nmos-node._tcp.local.", SRV, 120, true);
    srv.setTarget("studio-a.local.");
    srv.setPort(8080);
    Record txt = record("studio-a._nmos-node._tcp.local.", TXT, 4500, true);
    txt.setAttributes({{"api_proto", "http"}, {"api_ver", "v1.2,v1.3"}, {"pri", "100"}});
    Record a = record("studio-a.local.", A, 120, true);
    a.setAddress(QHostAddress(QStringLiteral("10.0.0.7")));
    Record nsec = record("studio-a.local.", NSEC, 120, true);
    nsec.setTarget("studio-a.local.");
    nsec.setNsecTypes({A, AAAA});
    message.addRecord(ptr);
    message.addAdditionalRecord(srv);
    message.addAdditionalRecord(txt);
    message.addAdditionalRecord(a);
    message.addAdditionalRecord(nsec);
    return message;
}

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so the spaces in the literals merely group
    // the fields.
    return QByteArray::fromHex(text);
}

} // namespace

class tst_MessageParser : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void headerAndQuestions();
    void compression();
    void readsCompressedLiteral();
    void badNsecBitmap_data();
    void badNsecBitmap();
    void malformed_data();
    void malformed();
};

void tst_MessageParser::roundTrip_data()
{
    QTest::addColumn<Record>("original");

    Record a = record("host.local.", A, 120, true);
    a.setAddress(QHostAddress(QStringLiteral("192.0.2.1")));
    QTest::newRow("a") << a;

    Record aaaa = record("host.local.", AAAA, 120, true);
    aaaa.setAddress(QHostAddress(QStringLiteral("fe80::1:2")));
    QTest::newRow("aaaa") << aaaa;

    Record ptr = record("_http._tcp.local.", PTR, 4500, false);
    ptr.setTarget("web._http._tcp.local.");
    QTest::newRow("ptr") << ptr;

    Record dotted = record("_http._tcp.local.", PTR, 4500, false);
    // Without the C++ escapes the target starts with My\.Printer\\2, which is the single label
    // My.Printer\2. The dot and the backslash must come back escaped, or the name would read as
    // one label more.
    dotted.setTarget("My\\.Printer\\\\2._http._tcp.local.");
    QTest::newRow("ptr_escaped_label") << dotted;

    Record srv = record("web._http._tcp.local.", SRV, 120, true);
    srv.setPriority(1);
    srv.setWeight(2);
    srv.setPort(65535);
    srv.setTarget("host.local.");
    QTest::newRow("srv") << srv;

    Record txt = record("web._http._tcp.local.", TXT, 4500, true);
    // "empty" has a value of length zero and "flag" has no value at all; in TXT data they are
    // "empty=" and "flag". QByteArray's == treats both alike, which is why roundTrip compares
    // isNull() too.
    txt.setAttributes({{"path", "/index.html"}, {"empty", ""}, {"flag", QByteArray()}});
    QTest::newRow("txt") << txt;

    // No attributes must come back as none, not as one entry with an empty key.
    QTest::newRow("txt_no_attributes") << record("web._http._tcp.local.", TXT, 4500, true);

    Record nsec = record("host.local.", NSEC, 120, true);
    nsec.setTarget("host.local.");
    // NSEC bitmaps are split into windows of 256 types. The first four types fall in window 0,
    // while 1234 = 4 * 256 + 210 falls in window 4, so the row needs two windows.
    nsec.setNsecTypes({A, TXT, AAAA, SRV, 1234});
    QTest::newRow("nsec") << nsec;

    Record hinfo = record("host.local.", 13, 0, false);
    // The data is kept as raw bytes: two length-prefixed strings, "arc" and "os". TTL 0 has to
    // survive too, as it is how mDNS withdraws a record.
    hinfo.setData(hex("03 617263 02 6f73"));
    QTest::newRow("raw_hinfo_goodbye") << hinfo;
}

void tst_MessageParser::roundTrip()
{
    QFETCH(Record, original);
    Message message;
    message.setResponse(true);
    message.addRecord(original);
    message.addAuthorityRecord(original);
    message.addAdditionalRecord(original);

    Message parsed;
    QVERIFY(parseMessage(writeMessage(message), parsed));
    const QList<QList<Record>> sections {parsed.records(), parsed.authorityRecords(),
                                         parsed.additionalRecords()};
    for (const QList<Record> &section : sections) {
        QCOMPARE(section.size(), 1);
        const Record &copy = section.first();
        QVERIFY(copy == original);
        // These fields are compared one by one as well, so the test does not depend on what
        // operator== looks at.
        QCOMPARE(copy.name(), original.name());
        QCOMPARE(copy.ttl(), original.ttl());
        QCOMPARE(copy.flushCache(), original.flushCache());
        QCOMPARE(copy.attributes(), original.attributes());
        for (auto it = original.attributes().cbegin(); it != original.attributes().cend(); ++it)
            QCOMPARE(copy.attributes().value(it.key()).isNull(), it.value().isNull());
    }
}

void tst_MessageParser::headerAndQuestions()
{
    Message message;
    message.setTransactionId(0x1234);
    message.setTruncated(true);
    Query query("_nmos-node._tcp.local.", PTR);
    // The wish for a unicast reply travels in the top bit of the question's class. The second
    // query leaves it clear, which shows that the bit stays with its own question.
    query.setUnicastResponse(true);
    message.addQuery(query);
    message.addQuery(Query("host.local.", ANY));

    Message parsed;
    QVERIFY(parseMessage(writeMessage(message), parsed));
    QCOMPARE(parsed.transactionId(), quint16(0x1234));
    QVERIFY(!parsed.isResponse());
    QVERIFY(parsed.isTruncated());
    QCOMPARE(parsed.queries().size(), 2);
    QCOMPARE(parsed.queries().at(0).name(), QByteArray("_nmos-node._tcp.local."));
    QCOMPARE(parsed.queries().at(0).type(), quint16(PTR));
    QVERIFY(parsed.queries().at(0).unicastResponse());
    QCOMPARE(parsed.queries().at(1).type(), quint16(ANY));
    QVERIFY(!parsed.queries().at(1).unicastResponse());
}

void tst_MessageParser::compression()
{
    Message message;
    message.setResponse(true);
    Record ptr = record("_http._tcp.local.", PTR, 4500, false);
    ptr.setTarget("web._http._tcp.local.");
    message.addRecord(ptr);
    const QByteArray packet = writeMessage(message);
    // The PTR target is the label "web" and a pointer to the owner name at offset 12.
    QVERIFY(packet.endsWith(hex("0006 03 776562 c00c")));
    QCOMPARE(packet.count("_http"), 1);

    // Names match case-insensitively (RFC 6762 section 16), so "LOCAL" reuses "local".
    Record other = record("HOST.LOCAL.", A, 120, true);
    other.setAddress(QHostAddress(QStringLiteral("192.0.2.1")));
    message.addRecord(other);
    // The first name starts at offset 12; "_http" takes 6 octets and "_tcp" 5, so "local" starts
    // at 12 + 6 + 5 = 23 = 0x17. With the two top bits that mark a pointer this gives c017.
    QVERIFY(writeMessage(message).contains(hex("04 484f5354 c017")));
}

void tst_MessageParser::readsCompressedLiteral()
{
    // One answer: _http._tcp.local. PTR web._http._tcp.local., the target compressed.
    const QByteArray packet = hex("0000 8400 0000 0001 0000 0000"
                                  "05 5f68747470 04 5f746370 05 6c6f63616c 00"
                                  "000c 0001 00001194 0006 03 776562 c00c");
    // In the packet, 8400 marks an authoritative response, 0x1194 is TTL 4500, and data length 6
    // covers the label "web" (4 octets) and the pointer (2).
    Message message;
    QVERIFY(parseMessage(packet, message));
    QVERIFY(message.isResponse());
    QCOMPARE(message.records().size(), 1);
    QCOMPARE(message.records().first().name(), QByteArray("_http._tcp.local."));
    QCOMPARE(message.records().first().target(), QByteArray("web._http._tcp.local."));
    QCOMPARE(message.records().first().ttl(), quint32(4500));
}

void tst_MessageParser::badNsecBitmap_data()
{
    // A bitmap is a row of blocks: window number, octet count from 1 to 32, then the octets, with
    // windows in rising order. The rows break this with a count of 0, a count of 0x21 = 33, window
    // 1 before window 0, and a window number without a count.
    QTest::addColumn<QByteArray>("bitmap");
    QTest::newRow("empty_window") << hex("0000 0004 00000008");
    QTest::newRow("33_octets") << hex("0021") + QByteArray(33, '\xff');
    QTest::newRow("windows_out_of_order") << hex("0101 40 0001 40");
    QTest::newRow("window_header_cut") << hex("00");
}

// A bad bitmap drops its NSEC record only: the other answers of the packet stay usable.
void tst_MessageParser::badNsecBitmap()
{
    QFETCH(QByteArray, bitmap);
    // The NSEC record comes first and an intact A record follows. The data length is the 2 octets
    // of the name pointer plus the bitmap, for 33_octets 2 + 35 = 37; its high octet is fixed at
    // 0, so a bitmap here can have at most 253 octets.
    const QByteArray packet = hex("0000 8400 0000 0002 0000 0000 01 61 00")
        + hex("002f 8001 00001194") + char(0) + char(2 + bitmap.size()) + hex("c00c") + bitmap
        + hex("c00c 0001 8001 00000078 0004 7f000001");
    Message message;
    QVERIFY(parseMessage(packet, message));
    // Finding the A record shows that parsing went on at the end given by the data length, not
    // where the bitmap stopped making sense.
    QCOMPARE(message.records().size(), 1);
    QCOMPARE(message.records().first().type(), quint16(A));
    QCOMPARE(message.records().first().address(), QHostAddress(QHostAddress::LocalHost));
}

void tst_MessageParser::malformed_data()
{
    QTest::addColumn<QByteArray>("packet");

    const QByteArray valid = writeMessage(richMessage());
    {
        // The whole packet must parse, or the truncated rows could fail for a reason other than
        // the cut.
        Message check;
        QVERIFY(parseMessage(valid, check));
    }
    for (int length = 0; length < valid.size(); ++length)
        QTest::addRow("truncated_%d", length) << valid.left(length);

    const QByteArray question = hex("0000 0000 0001 0000 0000 0000");
    QTest::newRow("pointer_to_itself") << question + hex("c00c 000c 0001");
    // The pointer leads back to offset 12, where its own label "a" starts, so following it blindly
    // would never end.
    QTest::newRow("pointer_back_into_same_name") << question + hex("01 61 c00c 000c 0001");
    // Offset 0x12 = 18 lies just behind the question (12 + 2 + 4) and holds a complete name, so
    // the forward direction alone makes this pointer invalid.
    QTest::newRow("pointer_forward") << question + hex("c012 000c 0001 01 61 00");
    QTest::newRow("pointer_truncated") << question + hex("c0");
    // Two names pointing at each other: the second leads back to the first, which leads on.
    QTest::newRow("pointer_loop_between_names")
        << hex("0000 0000 0002 0000 0000 0000") + hex("01 61 c012 000c 0001 01 62 c00c 000c 0001");
    // 0x40 = 64 is one more than a label may have, and it already sets one of the two bits
    // reserved for the label type.
    QTest::newRow("label_64_octets")
        << question + hex("40") + QByteArray(64, 'a') + hex("00 000c 0001");
    QTest::newRow("label_type_extended") << question + hex("80 00 000c 0001");
    QByteArray longName;
    // Five labels of 1 + 60 octets and the closing zero make 306 octets. Each label is within the
    // limit of 63, so the limit for the whole name has to catch this.
    for (int i = 0; i < 5; ++i)
        longName += char(60) + QByteArray(60, 'a');
    QTest::newRow("name_over_255_octets") << question + longName + hex("00 000c 0001");
    QTest::newRow("question_count_beyond_data")
        << hex("0000 0000 ffff 0000 0000 0000 00 000c 0001");
    QTest::newRow("record_count_beyond_data")
        << hex("0000 8400 0000 0100 0000 0000 00 0001 0001 00000078 0004 0a000007");

    const QByteArray answer = hex("0000 8400 0000 0001 0000 0000 01 61 00");
    QTest::newRow("rdata_beyond_packet") << answer + hex("0001 0001 00000078 00c8 0a000007");
    QTest::newRow("a_of_five_octets") << answer + hex("0001 0001 00000078 0005 0a00000700");
    QTest::newRow("aaaa_of_four_octets") << answer + hex("001c 0001 00000078 0004 0a000007");
    // The string claims 10 octets in a record of 3. The padding behind it keeps such a read inside
    // the packet, so checking against the packet's end would not notice.
    QTest::newRow("txt_string_beyond_record")
        << answer + hex("0010 0001 00000078 0003 0a 6162") + QByteArray(10, 'x');
    // Priority, weight and port use 6 of the 7 octets, which leaves 1 for a name of 3, although
    // the packet does contain the whole name.
    QTest::newRow("srv_name_beyond_record")
        << answer + hex("0021 0001 00000078 0007 0000 0000 1f90 01 62 00");
    // The name uses 3 of the 4 octets; leftover data is an error as well.
    QTest::newRow("ptr_name_shorter_than_record")
        << answer + hex("000c 0001 00000078 0004 01 62 00 00");
    QTest::newRow("nsec_name_beyond_record") << answer + hex("002f 0001 00000078 0001 01 62 00");
}

void tst_MessageParser::malformed()
{
    QFETCH(QByteArray, packet);
    Message message;
    // The port does not come from the packet, so finding it again after the call shows that the
    // failed parse did not overwrite the message.
    message.setPort(1234);
    QByteArray reason;
    QVERIFY(!parseMessage(packet, message, &reason));
    QVERIFY(!reason.isEmpty());
    QCOMPARE(message.port(), quint16(1234));
    QVERIFY(message.records().isEmpty());
}

// Q_OBJECT is used in a .cpp file here, so the moc output has to be included after the class.
QTEST_MAIN(tst_MessageParser)
#include "tst_messageparser.moc"
