/*
 * Checks how a node's announced versions and address become the URL of its self resource, and how
 * the browser object starts and stops. The first two are static functions tested row by row: each
 * _data() slot fills a table, and the slot of the same name runs once per row. The last test
 * counts the child Browser objects to see whether browsing is on.
 */
#include "discovery/nmosmdnsbrowser.h"

#include "mdns/browser.h"

#include <QHostAddress>
#include <QtTest>

class tst_NMOSMdnsBrowser : public QObject
{
    Q_OBJECT

private slots:
    void pickApiVersion_data();
    void pickApiVersion();
    void selfUrl_data();
    void selfUrl();
    void startAndStopAreIdempotent();
};

void tst_NMOSMdnsBrowser::pickApiVersion_data()
{
    // The values streamed into a row must follow the order and types of these columns, and QFETCH
    // looks them up by the same names.
    QTest::addColumn<QString>("apiVer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all_versions") << "v1.0,v1.1,v1.2,v1.3"
                                  << "v1.3";
    // Minor numbers compare as numbers: 10 beats 3, although "v1.10" sorts before "v1.3" as text.
    // The blank after the comma is dropped.
    QTest::newRow("numeric_minor") << "v1.3, v1.10"
                                   << "v1.10";
    // The major number decides first, so 2.0 beats 1.3 despite its smaller minor number.
    QTest::newRow("higher_major_first") << "v2.0,v1.3"
                                        << "v2.0";
    // 03 and 3 are both three, and a tie keeps the earlier entry, spelled as it was announced.
    QTest::newRow("equal_numbers_keep_earlier") << "v1.03,v1.3"
                                                << "v1.03";
    // An entry that is not of the form v1.3 holds the place only until one that fits turns up.
    QTest::newRow("fitting_replaces_unfitting_first") << "x,v1.1"
                                                      << "v1.1";
    QTest::newRow("nothing_fits_first_stays") << "foo,bar"
                                              << "foo";
    // A capital V does not fit the form, but with no better entry the first one is returned
    // unchanged.
    QTest::newRow("unfitting_first_taken") << "V1.3"
                                           << "V1.3";
    QTest::newRow("empty") << ""
                           << "v1.3";
    // Empty parts are skipped, so a list of nothing but commas gives the same default as an empty
    // string.
    QTest::newRow("only_commas") << ",,,"
                                 << "v1.3";
    QTest::newRow("blank_parts_trimmed") << " v1.1 ,  v1.2 "
                                         << "v1.2";
}

void tst_NMOSMdnsBrowser::pickApiVersion()
{
    QFETCH(QString, apiVer);
    QFETCH(QString, expected);
    QCOMPARE(NMOSMdnsBrowser::pickApiVersion(apiVer), expected);
}

void tst_NMOSMdnsBrowser::selfUrl_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("address");
    // Declared int to match the plain literals in the rows; selfUrl() narrows it to quint16.
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults_port_written_out") << "http"
                                               << "10.0.0.7" << 80 << "v1.3"
                                               << "http://10.0.0.7:80/x-nmos/node/v1.3/self";
    QTest::newRow("https") << "https"
                           << "10.0.0.7" << 443 << "v1.3"
                           << "https://10.0.0.7:443/x-nmos/node/v1.3/self";
    QTest::newRow("other_version") << "http"
                                   << "192.168.1.20" << 8080 << "v1.2"
                                   << "http://192.168.1.20:8080/x-nmos/node/v1.2/self";
    QTest::newRow("ip6") << "http"
                         << "2001:db8::5" << 3000 << "v1.3"
                         << "http://[2001:db8::5]:3000/x-nmos/node/v1.3/self";
    // In a URL the percent sign before an IPv6 scope must itself be escaped as %25, so "fe80::1%2"
    // becomes "fe80::1%252" inside the brackets.
    QTest::newRow("ip6_scoped") << "http"
                                << "fe80::1%2" << 80 << "v1.3"
                                << "http://[fe80::1%252]:80/x-nmos/node/v1.3/self";
}

void tst_NMOSMdnsBrowser::selfUrl()
{
    QFETCH(QString, protocol);
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, version);
    QFETCH(QString, expected);

    const QUrl url
        = NMOSMdnsBrowser::selfUrl(protocol, QHostAddress(address), quint16(port), version);
    QVERIFY(url.isValid());
    QCOMPARE(url.toString(), expected);
    // Reading the host back must give the address that went in, whatever brackets and escapes the
    // URL needed.
    QCOMPARE(QHostAddress(url.host()), QHostAddress(address));
}

void tst_NMOSMdnsBrowser::startAndStopAreIdempotent()
{
    NMOSMdnsBrowser browser;
    browser.stop();
    QVERIFY(browser.findChildren<QMdnsEngine::Browser *>().isEmpty());

    // Has to be set before start(); the test also fails if this message is not logged.
    QTest::ignoreMessage(QtInfoMsg, "Browsing for _nmos-node._tcp.local.");
    browser.start();
    browser.start();
    // A second start() must keep the running Browser and not add another.
    QCOMPARE(browser.findChildren<QMdnsEngine::Browser *>().size(), 1);

    browser.stop();
    // No event loop runs after stop(), so the child must be gone at once; a deferred deletion
    // would still show it here.
    QVERIFY(browser.findChildren<QMdnsEngine::Browser *>().isEmpty());
    browser.stop();
}

QTEST_MAIN(tst_NMOSMdnsBrowser)
#include "tst_nmosmdnsbrowser.moc"
