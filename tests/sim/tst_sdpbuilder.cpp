/*
 * Feeds one table of sender transport parameters to two tests. The first builds SDP text and looks
 * for the lines a row demands and the text it forbids; the second passes the built SDP to the
 * receiver's parser and compares the result with the parameters it began from. Rows cover video,
 * audio and data, unicast and multicast, IPv4 and IPv6.
 */
#include "sdpbuilder.h"

#include "sdptransport.h"

#include <QtTest>

// Needed for the enum to travel through addColumn() and QFETCH as a QVariant.
Q_DECLARE_METATYPE(MediaProfile::Format)

namespace {

// One set of transport parameters. The source port stays at 5004, so a row with another
// destination port shows which of the two the m= line uses.
QJsonObject leg(const QString &source, const QString &destination, int port)
{
    return {{"source_ip", source},
            {"destination_ip", destination},
            {"source_port", 5004},
            {"destination_port", port},
            {"rtp_enabled", true}};
}

} // namespace

// Senders' SDP files as SMPTE ST 2110-20, -30 and -40 describe them, matching the transport
// parameters, and readable by a receiver.
class tst_SdpBuilder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run slots ending in _data as tests, so this shared table can sit among
    // them.
    void sessions_data();
    void linesPerFormat_data();
    void linesPerFormat();
    void receiverReadsItBack_data();
    void receiverReadsItBack();
};

// The expected o= lines contain 7 and 3, the session id and version that linesPerFormat() sets;
// change them together.
void tst_SdpBuilder::sessions_data()
{
    QTest::addColumn<MediaProfile::Format>("format");
    QTest::addColumn<QJsonObject>("params");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("absent");

    using MediaProfile::Format;
    const QString clock = QStringLiteral("a=ts-refclk:ptp=IEEE1588-2008:AC-DE-48-FF-FE-00-00-01:0");
    QTest::newRow("video_multicast")
        << Format::Video << leg("10.1.2.10", "239.100.1.1", 5004)
        << QStringList {"o=- 7 3 IN IP4 10.1.2.10",
                        "m=video 5004 RTP/AVP 96",
                        "c=IN IP4 239.100.1.1/64",
                        "a=source-filter: incl IN IP4 239.100.1.1 10.1.2.10",
                        "a=rtpmap:96 raw/90000",
                        "a=fmtp:96 sampling=YCbCr-4:2:2; width=1920; height=1080; "
                        "exactframerate=50; "
                        "depth=10; TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; "
                        "TP=2110TPN",
                        clock,
                        "a=mediaclk:direct=0"}
        << QStringList();
    QTest::newRow("audio_multicast") << Format::Audio << leg("10.1.2.10", "239.101.1.1", 5006)
                                     << QStringList {"m=audio 5006 RTP/AVP 97",
                                                     "c=IN IP4 239.101.1.1/64",
                                                     "a=rtpmap:97 L24/48000/2",
                                                     "a=fmtp:97 channel-order=SMPTE2110.(ST)",
                                                     "a=ptime:1",
                                                     clock,
                                                     "a=mediaclk:direct=0"}
                                     << QStringList();
    QTest::newRow("data_multicast")
        << Format::Data << leg("10.1.2.10", "239.102.1.1", 5008)
        << QStringList {"m=video 5008 RTP/AVP 100", "a=rtpmap:100 smpte291/90000",
                        "a=fmtp:100 DID_SDID={0x41,0x05}", clock}
        << QStringList();
    // Unicast gets no TTL suffix and no source filter.
    QTest::newRow("video_unicast")
        << Format::Video << leg("10.1.2.10", "10.1.2.20", 5004)
        << QStringList {"c=IN IP4 10.1.2.20"} << QStringList {"a=source-filter"};
    // An IPv6 connection address carries no TTL, hence /64 is forbidden here while the IPv4
    // multicast rows for video and audio require it.
    QTest::newRow("video_ip6_multicast")
        << Format::Video << leg("fd00::10", "ff3e::1234", 5004)
        << QStringList {"o=- 7 3 IN IP6 fd00::10", "c=IN IP6 ff3e::1234",
                        "a=source-filter: incl IN IP6 ff3e::1234 fd00::10"}
        << QStringList {"/64"};
}

void tst_SdpBuilder::linesPerFormat_data()
{
    sessions_data();
}

void tst_SdpBuilder::linesPerFormat()
{
    QFETCH(MediaProfile::Format, format);
    QFETCH(QJsonObject, params);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, absent);

    SdpBuilder::Session session;
    session.format = format;
    session.name = QStringLiteral("Cam 1");
    session.id = 7;
    session.version = 3;
    session.transportParams = params;
    const QByteArray sdp = SdpBuilder::build(session);

    // RFC 4566 section 5: CRLF line ends, and v, o, s, t before the media description.
    QVERIFY(sdp.endsWith("\r\n"));
    const QStringList all
        = QString::fromUtf8(sdp).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(all.mid(0, 4).join('|').replace(QRegularExpression("o=[^|]*"), "o"),
             QStringLiteral("v=0|o|s=Cam 1|t=0 0"));
    // The fifth line already opens the media section, so connection and clock lines come at media
    // level.
    QVERIFY(all.at(4).startsWith("m="));
    // Required lines must match whole, but forbidden text may not occur even inside a line.
    for (const QString &line : lines)
        QVERIFY2(all.contains(line), qPrintable(line + "\n" + sdp));
    for (const QString &text : absent)
        QVERIFY2(!sdp.contains(text.toUtf8()), qPrintable(text));
}

void tst_SdpBuilder::receiverReadsItBack_data()
{
    sessions_data();
}

void tst_SdpBuilder::receiverReadsItBack()
{
    QFETCH(MediaProfile::Format, format);
    QFETCH(QJsonObject, params);

    SdpBuilder::Session session;
    session.format = format;
    session.transportParams = params;
    const auto read = SdpTransport::receiverParams(SdpBuilder::build(session));
    QVERIFY(read);
    const QString destination = params.value("destination_ip").toString();
    const bool multicast = destination.startsWith("239.") || destination.startsWith("ff");
    // Unicast must yield JSON null, not a missing or empty address.
    QCOMPARE(read->value("multicast_ip"), multicast ? QJsonValue(destination) : QJsonValue());
    // Without a source filter, as in the unicast row, the address has to come from the o= line.
    QCOMPARE(read->value("source_ip"), params.value("source_ip"));
    QCOMPARE(read->value("destination_port"), params.value("destination_port"));
}

QTEST_MAIN(tst_SdpBuilder)
#include "tst_sdpbuilder.moc"
