/*
 * Checks the NmosApi helpers that turn a node's address into URLs and back, read the API version
 * from a URL and judge resource ids. Each test reads its rows from the _data() function of the
 * same name and makes one or two calls on them without any network. An address without a scheme
 * stands for http, while https is written out, and both directions of the conversion keep to this.
 */
#include "nmos/nmosapi.h"

#include <QtTest>

class tst_NmosApi : public QObject
{
    Q_OBJECT

private slots:
    void urls_data();
    void urls();
    void addressOf_data();
    void addressOf();
    void nodeApiVersion_data();
    void nodeApiVersion();
    void isResourceId_data();
    void isResourceId();
};

void tst_NmosApi::urls_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("nodeUrl");
    QTest::addColumn<QString>("display");

    // An empty nodeUrl in a row means that the address is refused and no URL is built.
    QTest::newRow("plain_is_http") << "10.0.0.2:80"
                                   << "http://10.0.0.2:80/x-nmos/node/v1.3/senders/"
                                   << "10.0.0.2:80";
    QTest::newRow("https") << "https://node.local:443"
                           << "https://node.local:443/x-nmos/node/v1.3/senders/"
                           << "node.local:443";
    // Without brackets a port cannot be told from the last group of an IPv6 address, so 8080 is
    // taken as part of the host and the URL has no port.
    QTest::newRow("ip6_bare_is_a_host") << "fe80::1:8080"
                                        << "http://[fe80::1:8080]/x-nmos/node/v1.3/senders/"
                                        << "fe80::1:8080";
    // The % before the zone must be written as %25 in a URL, while the display text keeps it plain
    // and loses only the scheme.
    QTest::newRow("https_ip6_port") << "https://[fe80::1%eth0]:8443"
                                    << "https://[fe80::1%25eth0]:8443/x-nmos/node/v1.3/senders/"
                                    << "[fe80::1%eth0]:8443";
    // Text that is no address is still displayed, unchanged.
    QTest::newRow("error_not_an_address") << "10.0.0.2/x" << QString() << "10.0.0.2/x";
    QTest::newRow("error_http_prefix") << "http://10.0.0.2" << QString() << "http://10.0.0.2";
}

void tst_NmosApi::urls()
{
    QFETCH(QString, address);
    QFETCH(QString, nodeUrl);
    QFETCH(QString, display);
    // FullyEncoded gives the percent-escaped form in which the expected URLs are written.
    QCOMPARE(NmosApi::nodeUrl(address, QLatin1String("/senders/")).toString(QUrl::FullyEncoded),
             nodeUrl);
    QCOMPARE(NmosApi::displayAddress(address), display);
}

void tst_NmosApi::addressOf_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("http") << QUrl("http://10.0.0.2:80/x-nmos/node/v1.3/self") << "10.0.0.2:80";
    // The scheme is kept for https only, so the result can be passed on as an address without
    // losing the encryption.
    QTest::newRow("https") << QUrl("https://10.0.0.2:443/x-nmos/node/v1.3/self")
                           << "https://10.0.0.2:443";
    QTest::newRow("ip6") << QUrl("http://[fe80::1]:8080/x") << "[fe80::1]:8080";
}

void tst_NmosApi::addressOf()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    QCOMPARE(NmosApi::addressOf(url), expected);
}

void tst_NmosApi::nodeApiVersion_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("self") << QUrl("http://10.0.0.2/x-nmos/node/v1.2/self") << "v1.2";
    QTest::newRow("list") << QUrl("https://h:1/x-nmos/node/v1.3/senders/") << "v1.3";
    QTest::newRow("error_other_api") << QUrl("http://h/x-nmos/query/v1.3/nodes") << "";
    QTest::newRow("error_no_version") << QUrl("http://h/x-nmos/node") << "";
    // The node segment counts only directly below x-nmos.
    QTest::newRow("error_node_elsewhere") << QUrl("http://h/admin/node/v1.3") << "";
}

void tst_NmosApi::nodeApiVersion()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    QCOMPARE(NmosApi::nodeApiVersion(url), expected);
}

void tst_NmosApi::isResourceId_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("expected");
    QTest::newRow("uuid_v4") << "5e000000-0000-4000-8000-000000000001" << true;
    // The version digit is 1 and the variant digit b. The error rows show 0 and 6 refused as
    // version and c as variant.
    QTest::newRow("uuid_v1_variant_b") << "0123abcd-ef01-1a2b-b3c4-56789abcdef0" << true;
    QTest::newRow("error_upper_case") << "5E000000-0000-4000-8000-000000000001" << false;
    QTest::newRow("error_version_digit") << "5e000000-0000-6000-8000-000000000001" << false;
    QTest::newRow("error_variant") << "5e000000-0000-4000-c000-000000000001" << false;
    QTest::newRow("error_version_zero") << "5e000000-0000-0000-8000-000000000001" << false;
    QTest::newRow("error_not_hex") << "5e00000g-0000-4000-8000-000000000001" << false;
    // The hyphen moved by one gives groups of 9 and 3 digits, still 36 characters in all, so a
    // check of length and characters alone would let it pass.
    QTest::newRow("error_hyphen_moved") << "5e0000000-000-4000-8000-000000000001" << false;
    QTest::newRow("error_hyphen_in_hex") << "5e000000-0000-4000-8000-00000000-001" << false;
    QTest::newRow("error_short") << "5e000000-0000-4000-8000-00000000001" << false;
    // In a regular expression $ also matches before a final newline, so this row needs a stricter
    // end of text.
    QTest::newRow("error_trailing_newline") << "5e000000-0000-4000-8000-000000000001\n" << false;
    QTest::newRow("error_path") << "../../../../../admin/" << false;
    QTest::newRow("error_query") << "a?inject=1&" << false;
    QTest::newRow("error_empty") << "" << false;
}

void tst_NmosApi::isResourceId()
{
    QFETCH(QString, id);
    QFETCH(bool, expected);
    QCOMPARE(NmosApi::isResourceId(id), expected);
}

QTEST_MAIN(tst_NmosApi)
#include "tst_nmosapi.moc"
