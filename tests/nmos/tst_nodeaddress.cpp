/*
 * Checks how a node address is read from text, joined from a host and a port, and turned into a
 * URL. The tables pair each input with the exact text expected, so a change in bracketing, zone
 * encoding or strictness shows up as a failing row. Addresses are also written out and read back,
 * since the text form must give the same address again. Nothing here touches the network.
 */
#include "nmos/nodeaddress.h"

#include "nmos/nmosapi.h"

#include <QUrl>
#include <QtTest>

class tst_NodeAddress : public QObject
{
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void fromHostAndPort_data();
    void fromHostAndPort();
    void zoneReachesTheSocket();
};

void tst_NodeAddress::fromText_data()
{
    QTest::addColumn<QString>("text");
    // An empty value marks text that must be refused; fromText() derives the expected isNull()
    // from it.
    QTest::addColumn<QString>("expectedUrl"); // of the senders list; empty: not an address

    // The part that NmosApi::nodeUrl() is expected to put after the address, API version included.
    const QString senders = QStringLiteral("/x-nmos/node/v1.3/senders/");
    QTest::newRow("ip4") << "10.0.0.2"
                         << "http://10.0.0.2" + senders;
    QTest::newRow("ip4_port") << "10.0.0.2:8080"
                              << "http://10.0.0.2:8080" + senders;
    QTest::newRow("name") << "mydevice.local"
                          << "http://mydevice.local" + senders;
    QTest::newRow("name_port") << "node-7.studio.example:80"
                               << "http://node-7.studio.example:80" + senders;
    // A whole IPv6 address has no port, even with a decimal last group: a port needs the
    // brackets. Stored manual devices rely on it (an address and a port kept apart).
    QTest::newRow("ip6_decimal_last_group") << "fe80::1234"
                                            << "http://[fe80::1234]" + senders;
    // This could be read as fe80::1 with port 8080, but without brackets the whole text is the
    // address.
    QTest::newRow("ip6_decimal_last_group_not_a_port") << "fe80::1:8080"
                                                       << "http://[fe80::1:8080]" + senders;
    QTest::newRow("ip6_eight_groups") << "2001:db8:1:2:3:4:5:6"
                                      << "http://[2001:db8:1:2:3:4:5:6]" + senders;
    QTest::newRow("ip6_mapped_ip4") << "::ffff:10.0.0.2"
                                    << "http://[::ffff:10.0.0.2]" + senders;
    QTest::newRow("ip6_loopback") << "::1"
                                  << "http://[::1]" + senders;
    // In a URL the percent sign before the zone has to be written as %25, while the address text
    // keeps it plain.
    QTest::newRow("ip6_zone") << "fe80::1%eth0"
                              << "http://[fe80::1%25eth0]" + senders;
    QTest::newRow("ip6_bracketed") << "[2001:db8::7]"
                                   << "http://[2001:db8::7]" + senders;
    QTest::newRow("ip6_bracketed_port") << "[fe80::1]:8080"
                                        << "http://[fe80::1]:8080" + senders;
    QTest::newRow("ip6_bracketed_zone_port") << "[fe80::1%eth0]:8080"
                                             << "http://[fe80::1%25eth0]:8080" + senders;

    // Anything beyond a host and a port makes the whole text invalid; it is not trimmed down to
    // the part that would fit.
    QTest::newRow("error_path") << "127.0.0.1:18090/steal?x=" << QString();
    QTest::newRow("error_url") << "http://10.0.0.2" << QString();
    QTest::newRow("error_query") << "10.0.0.2?a=b" << QString();
    QTest::newRow("error_fragment") << "10.0.0.2#top" << QString();
    QTest::newRow("error_user_info") << "admin@10.0.0.2" << QString();
    QTest::newRow("error_empty_port") << "10.0.0.2:" << QString();
    QTest::newRow("error_port_zero") << "10.0.0.2:0" << QString();
    // One more than 65535, the largest port there is.
    QTest::newRow("error_port_too_large") << "10.0.0.2:65536" << QString();
    // QString::toInt() would read "+80" as 80, so a successful conversion alone does not make a
    // valid port.
    QTest::newRow("error_port_sign") << "10.0.0.2:+80" << QString();
    QTest::newRow("error_two_ports") << "10.0.0.2:80:81" << QString();
    // The double colon may stand only once in an IPv6 address, or the length of each gap would be
    // unknown.
    QTest::newRow("error_ip6_two_gaps") << "fe80::1::2" << QString();
    QTest::newRow("error_ip6_bracket_unclosed") << "[fe80::1:8080" << QString();
    QTest::newRow("error_ip6_mapped_with_port") << "::ffff:10.0.0.2:80" << QString();
    QTest::newRow("error_ip6_after_bracket") << "[fe80::1]8080" << QString();
    QTest::newRow("error_ip6_zone_path") << "fe80::1%eth0/x" << QString();
    QTest::newRow("error_blank_inside") << "10.0.0.2 :80" << QString();
    QTest::newRow("error_empty") << "" << QString();
}

// The one rule for a node address, and the URL the client sends to it.
void tst_NodeAddress::fromText()
{
    QFETCH(QString, text);
    QFETCH(QString, expectedUrl);

    const NodeAddress address = NodeAddress::fromText(text);
    QCOMPARE(address.isNull(), expectedUrl.isEmpty());
    if (address.isNull()) {
        // A null address has no text, so it cannot be mistaken for a host later.
        QCOMPARE(address.toString(), QString());
        return;
    }
    const QUrl url = NmosApi::nodeUrl(address.toString(), QLatin1String("/senders/"));
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    // Compared fully encoded, as the URL is sent; a prettier format could hide a wrongly encoded
    // zone.
    QCOMPARE(url.toString(QUrl::FullyEncoded), expectedUrl);
    // The text form must be stable: reading it and writing it again changes nothing, so it can be
    // stored and parsed any number of times.
    QCOMPARE(NodeAddress::fromText(address.toString()).toString(), address.toString());
}

void tst_NodeAddress::fromHostAndPort_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ip4") << "10.0.0.2" << 80 << "10.0.0.2:80";
    // Joined without brackets this would be fe80::1:2:8080, which reads as a longer address with
    // no port.
    QTest::newRow("ip6_decimal_last_group") << "fe80::1:2" << 8080 << "[fe80::1:2]:8080";
    QTest::newRow("ip6_zone") << "fe80::1%eth0" << 80 << "[fe80::1%eth0]:80";
    // A port of -1 means none: it adds nothing to the text, and port() gives it back for text
    // without a port.
    QTest::newRow("no_port") << "node.local" << -1 << "node.local";
}

// Discovery's resolved address and port stay apart however the address ends.
void tst_NodeAddress::fromHostAndPort()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, expected);
    QCOMPARE(NodeAddress(host, port).toString(), expected);
    // The way back: host() comes without the brackets that toString() added, and with its zone.
    QCOMPARE(NodeAddress::fromText(expected).host(), host);
    QCOMPARE(NodeAddress::fromText(expected).port(), port);
}

// The zone goes into the URL encoded and comes out whole for the socket to connect with.
void tst_NodeAddress::zoneReachesTheSocket()
{
    const QUrl url = NodeAddress(QStringLiteral("fe80::1%eth0"), 8080)
                         .url(QStringLiteral("http"), QStringLiteral("/x"));
    QVERIFY(url.isValid());
    // QUrl decodes the host when asked for it, so %25 is a plain percent sign again.
    QCOMPARE(url.host(), QStringLiteral("fe80::1%eth0"));
    QCOMPARE(url.port(), 8080);
    // A null address gives an empty URL and not one with a missing host.
    QVERIFY(NodeAddress().url(QStringLiteral("http"), QStringLiteral("/x")).isEmpty());
}

QTEST_MAIN(tst_NodeAddress)
#include "tst_nodeaddress.moc"
