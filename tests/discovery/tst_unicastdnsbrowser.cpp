/*
 * Checks browsing for services over unicast DNS against a small DNS server run by the test. Each
 * row loads records into that server, starts one pass of the browser and waits for passEnded,
 * which carries the announcements found and whether DNS answered. initTestCase() has to start the
 * server first, and the one server is reloaded with serve() for every row.
 */
#include "discovery/unicastdnsbrowser.h"

#include "support/dnsserver.h"

#include <QtTest>

namespace {

const QString type = QStringLiteral("_nmos-query._tcp");
const QStringList txt {"api_proto=http", "api_ver=v1.2,v1.3", "api_auth=false", "pri=10"};

struct Pass
{
    QList<QueryApiAnnouncement> found;
    bool answered = false;
};

} // namespace

class tst_UnicastDnsBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void browse_data();
    void browse();
    void noDomainsNoQuery();

private:
    DnsServer dns;
};

void tst_UnicastDnsBrowser::initTestCase()
{
    // A server that does not answer is given up after a second.
    qputenv("RES_OPTIONS", "timeout:1 attempts:1");
    // A skip in initTestCase() skips all the tests of this class.
    if (!dns.start())
        QSKIP("no DNS server on 127.0.0.1:53 (the test runs in its own network namespace)");
}

void tst_UnicastDnsBrowser::browse_data()
{
    QTest::addColumn<QJsonArray>("records");
    QTest::addColumn<QStringList>("silent");
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<QStringList>("found"); // "<name> <hosts> <port> <pri>", sorted
    QTest::addColumn<bool>("answered");

    QJsonArray two
        = DnsServer::instance("reg-a", type, "plant.example", "host-a.plant.example", 8870, txt);
    // "reg-b" announces its priority as "PRI=5", yet browse() reads it under "pri": TXT keys are
    // matched without regard to case.
    for (const QJsonValue &record :
         DnsServer::instance("reg-b", type, "plant.example", "host-b.plant.example", 80,
                             {"api_proto=https", "PRI=5", "api_ver=v1.3", "api_auth=false"}))
        two.append(record);
    two.append(DnsServer::address("host-a.plant.example", "127.0.0.2"));
    two.append(DnsServer::address("host-a.plant.example", "::1"));
    two.append(DnsServer::address("host-b.plant.example", "127.0.0.3"));
    QTest::newRow("two_instances")
        << two << QStringList() << QStringList {"plant.example"}
        << QStringList {"reg-a._nmos-query._tcp.plant.example 127.0.0.2,::1 8870 10",
                        "reg-b._nmos-query._tcp.plant.example 127.0.0.3 80 5"}
        << true;

    // With no address record for the SRV target, the announcement carries the target's name as its
    // host instead of being dropped.
    QJsonArray noAddress
        = DnsServer::instance("reg-a", type, "plant.example", "gone.plant.example", 8870, txt);
    QTest::newRow("srv_target_without_address")
        << noAddress << QStringList() << QStringList {"plant.example"}
        << QStringList {"reg-a._nmos-query._tcp.plant.example gone.plant.example 8870 10"} << true;

    // Only the second domain has records. The missing name in the first neither hides what the
    // second holds nor makes the pass count as unanswered.
    QJsonArray other
        = DnsServer::instance("reg-a", type, "second.example", "h.second.example", 8870, txt);
    other.append(DnsServer::address("h.second.example", "127.0.0.4"));
    QTest::newRow("error_nxdomain_in_one_domain")
        << other << QStringList() << QStringList {"plant.example", "second.example"}
        << QStringList {"reg-a._nmos-query._tcp.second.example 127.0.0.4 8870 10"} << true;
    // A reply that the name does not exist is still an answer: nothing found, but answered is
    // true. The silent server in the next row gives the same empty list with false.
    QTest::newRow("error_nxdomain")
        << QJsonArray() << QStringList() << QStringList {"plant.example"} << QStringList() << true;
    QTest::newRow("error_no_answer") << QJsonArray() << QStringList {type + ".plant.example"}
                                     << QStringList {"plant.example"} << QStringList() << false;
    // Qt tells this from no answer at all no more than by the look-up's error code.
    QTest::newRow("error_no_record")
        << QJsonArray {DnsServer::address(type + ".plant.example", "127.0.0.9")} << QStringList()
        << QStringList {"plant.example"} << QStringList() << false;
}

void tst_UnicastDnsBrowser::browse()
{
    QFETCH(QJsonArray, records);
    QFETCH(QStringList, silent);
    QFETCH(QStringList, domains);
    QFETCH(QStringList, found);
    QFETCH(bool, answered);
    QVERIFY2(dns.serve(records, silent), qPrintable(dns.errors()));

    UnicastDnsBrowser browser(type.toLatin1(), {domains, QHostAddress::LocalHost});
    // Watches before browse() is called, so that the end of the pass cannot be missed.
    QSignalSpy passes(&browser, &UnicastDnsBrowser::passEnded);
    browser.browse();
    // browse() returns while the pass is still running; the result comes through the event loop.
    QVERIFY(browser.isBrowsing());
    // Five seconds leave room for the one-second resolver timeout in the silent row.
    QVERIFY(passes.wait(5000));
    QStringList seen;
    for (const QueryApiAnnouncement &announcement :
         passes.first().at(0).value<QList<QueryApiAnnouncement>>()) {
        QCOMPARE(announcement.source, RegistrySource::UnicastDns);
        seen.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(announcement.name, announcement.hosts.join(','))
                        .arg(announcement.port)
                        .arg(announcement.txt.value("pri")));
    }
    // Instances may be resolved in any order, so the list is sorted like the expected one.
    seen.sort();
    QCOMPARE(seen, found);
    QCOMPARE(passes.first().at(1).toBool(), answered);
    QVERIFY(!browser.isBrowsing());
}

// Without domains browse() starts no pass and has emitted no passEnded when it returns, so a
// caller should ask hasDomains() rather than wait for the signal.
void tst_UnicastDnsBrowser::noDomainsNoQuery()
{
    UnicastDnsBrowser browser(type.toLatin1(), {{}, QHostAddress::LocalHost});
    QSignalSpy passes(&browser, &UnicastDnsBrowser::passEnded);
    browser.browse();
    QVERIFY(!browser.isBrowsing());
    QVERIFY(!browser.hasDomains());
    QCOMPARE(passes.size(), 0);
}

QTEST_GUILESS_MAIN(tst_UnicastDnsBrowser)
#include "tst_unicastdnsbrowser.moc"
