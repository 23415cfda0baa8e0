/*
 * Runs SdpTransport::receiverParams() over hand-written SDP and checks both whether it yields a
 * result and what that holds. Most rows combine a shared session header with differing connection,
 * media and filter lines. The faulty ones expect no result at all.
 */
#include "sdptransport.h"

#include <QtTest>

// What a receiver takes from SDP files that other senders wrote.
class tst_SdpTransport : public QObject
{
    Q_OBJECT

private slots:
    void receiverParams_data();
    void receiverParams();
};

void tst_SdpTransport::receiverParams_data()
{
    QTest::addColumn<QByteArray>("sdp");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QJsonObject>("params");

    const QByteArray head = "v=0\r\no=- 1 1 IN IP4 192.0.2.5\r\ns=x\r\nt=0 0\r\n";
    // The source filter wins over the origin address, and the /32 is stripped.
    QTest::newRow("media_level_connection") << head
            + "m=video 5010 RTP/AVP 96\r\nc=IN IP4 232.1.2.3/32\r\n"
              "a=source-filter: incl IN IP4 232.1.2.3 192.0.2.9\r\n"
                                            << true
                                            << QJsonObject {{"multicast_ip", "232.1.2.3"},
                                                            {"source_ip", "192.0.2.9"},
                                                            {"destination_port", 5010}};
    // The connection line precedes m= and applies to the media after it. Multicast without a
    // filter leaves the source null; the origin is not used.
    QTest::newRow("session_level_connection")
        << head + "c=IN IP4 239.9.9.9/64\r\nm=audio 5020 RTP/AVP 97\r\n"
        << true
        << QJsonObject {{"multicast_ip", "239.9.9.9"},
                        {"source_ip", QJsonValue()},
                        {"destination_port", 5020}};
    // A unicast destination is reported as a null multicast_ip, and with no filter the origin
    // supplies the source.
    QTest::newRow("unicast_from_originator")
        << head + "m=video 5030 RTP/AVP 96\r\nc=IN IP4 192.0.2.7\r\n"
        << true
        << QJsonObject {{"multicast_ip", QJsonValue()},
                        {"source_ip", "192.0.2.5"},
                        {"destination_port", 5030}};
    // replace() edits in place, so it works on a copy.
    QTest::newRow("lf_line_ends") << QByteArray(head).replace("\r\n", "\n")
            + "m=video 5040 RTP/AVP 96\nc=IN IP4 239.1.1.1/64\n"
                                  << true
                                  << QJsonObject {{"multicast_ip", "239.1.1.1"},
                                                  {"source_ip", QJsonValue()},
                                                  {"destination_port", 5040}};
    QTest::newRow("first_media_only") << head
            + "m=video 5050 RTP/AVP 96\r\nc=IN IP4 239.1.1.1/64\r\nm=video 6000 RTP/AVP 96\r\nc=IN "
              "IP4 239.2.2.2/64\r\n" << true
                                      << QJsonObject {{"multicast_ip", "239.1.1.1"},
                                                      {"source_ip", QJsonValue()},
                                                      {"destination_port", 5050}};
    QTest::newRow("error_not_sdp") << QByteArray("hello") << false << QJsonObject();
    QTest::newRow("error_no_media") << head + "c=IN IP4 239.1.1.1/64\r\n" << false << QJsonObject();
    QTest::newRow("error_no_connection") << head + "m=video 5004 RTP/AVP 96\r\n"
                                         << false << QJsonObject();
    // 99999 exceeds the largest port, 65535.
    QTest::newRow("error_bad_port")
        << head + "m=video 99999 RTP/AVP 96\r\nc=IN IP4 239.1.1.1/64\r\n"
        << false << QJsonObject();
    QTest::newRow("error_bad_address") << head + "m=video 5004 RTP/AVP 96\r\nc=IN IP4 nowhere\r\n"
                                       << false << QJsonObject();
}

void tst_SdpTransport::receiverParams()
{
    QFETCH(QByteArray, sdp);
    QFETCH(bool, valid);
    QFETCH(QJsonObject, params);

    const auto read = SdpTransport::receiverParams(sdp);
    QCOMPARE(bool(read), valid);
    // An empty result must not be dereferenced; comparing whole objects also catches surplus keys.
    if (valid)
        QCOMPARE(*read, params);
}

QTEST_MAIN(tst_SdpTransport)
#include "tst_sdptransport.moc"
