/*
 * Takes RegistryBrowser through choosing, losing and retaking a registry, and checks its signals
 * and its status text at each step. Multicast DNS is a FakeServer that is handed messages
 * directly, while unicast DNS-SD is answered by one DnsServer shared by the rows of unicast(). The
 * tests play the registry's client themselves: they call reportFailure() and reportAnswered() to
 * say how the chosen registry did. Two clocks are involved, since the mDNS timers follow
 * Timer::advance() but the retries are measured in real time. Expected warnings have to be
 * declared with ignoreMessage() before the call that logs them, and one that never comes fails the
 * test.
 */
#include "discovery/registrybrowser.h"

#include "mdns/fakeserver.h"
#include "mdns/timer.h"
#include "support/dnsserver.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

const QByteArray QueryType = "_nmos-query._tcp.local.";

// Builds the records of one registry. For instance "main" the PTR record leads to
// main._nmos-query._tcp.local., whose SRV record names host main.local. and port 8870. A ttl of 0
// turns the same message into a goodbye.
Message announcement(const QByteArray &instance, const QByteArray &pri, const QString &address,
                     quint32 ttl = 4500)
{
    const QByteArray name = instance + '.' + QueryType;
    const QByteArray host = instance + ".local.";
    return records::response(
        {records::ptr(QueryType, name, ttl)},
        {records::srv(name, host, 8870, ttl ? 120 : 0),
         records::txt(
             name,
             {{"api_proto", "http"}, {"api_ver", "v1.3"}, {"api_auth", "false"}, {"pri", pri}},
             ttl),
         records::address(host, address)});
}

// The announcement, then the answer to the host look-up that it starts.
void announce(FakeServer &server, const QByteArray &instance, const QByteArray &pri,
              const QString &address, quint32 ttl = 4500)
{
    server.deliver(announcement(instance, pri, address, ttl));
    // The host name must be the one announcement() puts into the SRV record, or the look-up would
    // stay unanswered.
    server.deliver(records::response({records::address(instance + ".local.", address)}));
}

// Multicast only: no unicast DNS-SD, and short retries.
RegistryBrowser::Timing fastRetries()
{
    RegistryBrowser::Timing timing;
    // The wait doubles from here with every further failure until maxRetryMs caps it;
    // failedRegistryComesBack() depends on both values.
    timing.firstRetryMs = 200;
    timing.maxRetryMs = 800;
    return timing;
}

const QString mainUrl = QStringLiteral("http://192.0.2.10:8870/x-nmos/query/v1.3");

} // namespace

class tst_RegistryBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void choosesBestAnnounced();
    void failover_data();
    void failover();
    void withdrawnMovesOn();
    void fixedRegistry_data();
    void fixedRegistry();
    void fixedRegistryFailsToPeerToPeer();
    void everyAddressIsTried();
    void failedRegistryComesBack_data();
    void failedRegistryComesBack();
    void unicast_data();
    void unicast();

private:
    // Started once; each row of unicast() then loads its own records into it.
    DnsServer dns;
    // Stays false when the server could not start, and then unicast() is skipped instead of
    // failing.
    bool hasDns = false;
};

void tst_RegistryBrowser::initTestCase()
{
    // From here on the mDNS timers move only when a test calls Timer::advance(), so records do not
    // expire by themselves during a slow run.
    Timer::setManualClock(true);
    // A DNS server that does not answer is given up after a second.
    qputenv("RES_OPTIONS", "timeout:1 attempts:1");
    hasDns = dns.start();
}

void tst_RegistryBrowser::choosesBestAnnounced()
{
    FakeServer server;
    RegistryBrowser browser(&server, {}, fastRetries());
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    // A lower "pri" is the better one. This registry is chosen with 20 because it is the only one
    // known so far.
    announce(server, "second", "20", "192.0.2.20");
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(browser.current()->baseUrl.toString(),
             QStringLiteral("http://192.0.2.20:8870/x-nmos/query/v1.3"));

    // A better registry that appears later does not take over from a working one.
    announce(server, "first", "10", "192.0.2.10");
    // Lets pending events run once, so that a wrong switch to the better registry would happen
    // before the check.
    QTest::qWait(0);
    QCOMPARE(browser.current()->name, QStringLiteral("second"));
}

void tst_RegistryBrowser::failover_data()
{
    // Passing the enum as int avoids registering it as a metatype; failover() casts it back.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("error_refused") << int(RegistryFailure::Refused) << "refused the connection";
    QTest::newRow("error_timeout") << int(RegistryFailure::Timeout) << "did not answer in time";
    QTest::newRow("error_5xx") << int(RegistryFailure::ServerError)
                               << "answered with a server error";
    QTest::newRow("error_unreachable")
        << int(RegistryFailure::Unreachable) << "could not be reached";
}

// Two registries fail one after the other: the first failure moves on to the backup, the second
// leaves none and falls back to peer-to-peer discovery. A changed announcement then brings the
// first one back.
void tst_RegistryBrowser::failover()
{
    QFETCH(int, failure);
    QFETCH(QString, reason);

    FakeServer server;
    RegistryBrowser browser(&server, {}, fastRetries());
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    announce(server, "main", "0", "192.0.2.10");
    // The backup is announced only after this choice, so it is certain which registry is in use
    // when the first failure is reported.
    QTRY_COMPARE(chosen.size(), 1);
    announce(server, "backup", "5", "192.0.2.11");
    QTest::qWait(0);

    const QString mainFailed = QStringLiteral("registry %1 ").arg(mainUrl) + reason;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Registry " + mainUrl));
    browser.reportFailure(RegistryFailure(failure));
    // Compared without waiting: the browser has to switch within the reportFailure() call itself.
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(browser.current()->name, QStringLiteral("backup"));
    // The conclusion first, then the cause.
    QCOMPARE(browser.statusText(),
             QStringLiteral("Registry http://192.0.2.11:8870/x-nmos/query/v1.3, found by "
                            "multicast DNS: ")
                 + mainFailed);
    QCOMPARE(fallback.size(), 0);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Registry http://192.0.2.11")));
    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    // The second argument is the network layer's own wording. It may show up in statusDetail() but
    // not in statusText().
    browser.reportFailure(RegistryFailure(failure), QStringLiteral("HTTP 503"));
    QCOMPARE(fallback.size(), 1);
    QVERIFY(!browser.current());
    QCOMPARE(browser.statusText(),
             QStringLiteral("Peer-to-peer discovery: registry "
                            "http://192.0.2.11:8870/x-nmos/query/v1.3 ")
                 + reason);
    // The URL once and the error once; the network layer's words and the retry only in the
    // whole text.
    QCOMPARE(browser.statusText().count(QStringLiteral("http://")), 1);
    QVERIFY2(browser.statusDetail().startsWith(browser.statusText() + " (HTTP 503; trying again"),
             qPrintable(browser.statusDetail()));

    // A registry whose announcement changes is taken up again; a cache flush spares records
    // younger than a second (RFC 6762 section 10.2).
    Timer::advance(1500);
    announce(server, "main", "1", "192.0.2.10");
    QTRY_COMPARE(chosen.size(), 3);
}

void tst_RegistryBrowser::withdrawnMovesOn()
{
    FakeServer server;
    RegistryBrowser browser(&server, {}, fastRetries());
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    announce(server, "only", "0", "192.0.2.10");
    QTRY_COMPARE(chosen.size(), 1);

    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    server.deliver(announcement("only", "0", "192.0.2.10", 0));
    // A goodbye does not take effect at once, as RFC 6762 keeps the records for one more second.
    // On the manual clock that second passes only through this call.
    Timer::advance(2000);
    QTRY_COMPARE(fallback.size(), 1);
    QCOMPARE(browser.statusText(),
             QStringLiteral("Peer-to-peer discovery: registry %1 was withdrawn").arg(mainUrl));
}

void tst_RegistryBrowser::fixedRegistry_data()
{
    QTest::addColumn<QString>("url");
    // An empty value means that useFixedRegistry() must refuse the URL.
    QTest::addColumn<QString>("baseUrl");
    QTest::newRow("root_added") << "http://registry.example:8870"
                                << "http://registry.example:8870/x-nmos/query/v1.3";
    // A path that is given is kept, except for its trailing slash.
    QTest::newRow("path_kept") << "https://registry.example/x-nmos/query/v1.3/"
                               << "https://registry.example/x-nmos/query/v1.3";
    QTest::newRow("error_scheme") << "file:///etc/passwd"
                                  << "";
    QTest::newRow("error_no_host") << "http:///x-nmos/query/v1.3"
                                   << "";
    // Scheme and host are both acceptable here, so the query alone must cause the refusal.
    QTest::newRow("error_query") << "http://registry.example/?paging.limit=1"
                                 << "";
}

void tst_RegistryBrowser::fixedRegistry()
{
    QFETCH(QString, url);
    QFETCH(QString, baseUrl);
    FakeServer server;
    RegistryBrowser browser(&server, {}, fastRetries());
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QString error;
    // Success or refusal has to show in four places that agree: the return value, current(), the
    // error text and the number of registryChosen signals.
    QCOMPARE(browser.useFixedRegistry(QUrl(url), &error), !baseUrl.isEmpty());
    QCOMPARE(browser.current() ? browser.current()->baseUrl.toString() : QString(), baseUrl);
    QCOMPARE(error.isEmpty(), !baseUrl.isEmpty());
    // No event loop runs before this check, so the signal must be emitted inside
    // useFixedRegistry().
    QCOMPARE(chosen.size(), baseUrl.isEmpty() ? 0 : 1);
}

void tst_RegistryBrowser::fixedRegistryFailsToPeerToPeer()
{
    FakeServer server;
    RegistryBrowser browser(&server, {}, fastRetries());
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    QString error;
    QVERIFY(browser.useFixedRegistry(QUrl("http://192.0.2.50:8870"), &error));
    // An announced registry does not take the operator's one's place.
    announce(server, "announced", "0", "192.0.2.10");
    // Gives the announcement a chance to be handled before checking that it changed nothing.
    QTest::qWait(0);
    QCOMPARE(browser.current()->baseUrl.host(), QStringLiteral("192.0.2.50"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Registry http://192.0.2.50"));
    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    browser.reportFailure(RegistryFailure::Refused);
    // The announced registry is known by now, yet it does not step in: a failed registry set by
    // hand leads straight to peer-to-peer discovery.
    QCOMPARE(fallback.size(), 1);
    QVERIFY(!browser.current());
    QCOMPARE(browser.statusText(),
             QStringLiteral("Peer-to-peer discovery: registry "
                            "http://192.0.2.50:8870/x-nmos/query/v1.3 refused the connection"));

    // The registry heard of in the meantime has been remembered, so it is chosen at once without a
    // new announcement.
    browser.useDiscovery();
    QCOMPARE(browser.current()->name, QStringLiteral("announced"));
    QCOMPARE(browser.statusText(),
             QStringLiteral("Registry %1, found by multicast DNS").arg(mainUrl));
}

// A registry heard of on IPv4 and IPv6 that listens on one of them only.
void tst_RegistryBrowser::everyAddressIsTried()
{
    FakeServer server;
    RegistryBrowser browser(&server, {}, fastRetries());
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    // The announcement carries the IPv6 address only; the IPv4 one arrives with the host answer
    // that follows.
    server.deliver(announcement("dual", "0", "2001:db8::10"));
    server.deliver(records::response({records::address("dual.local.", "2001:db8::10"),
                                      records::address("dual.local.", "192.0.2.10")}));
    QTRY_COMPARE(chosen.size(), 1);
    // The choice may be made while only one address is known, so the second URL has to be waited
    // for separately.
    QTRY_COMPARE(browser.current()->urls.size(), 2);

    const QUrl first = browser.current()->baseUrl;
    // Whichever was heard of first is in use; the other is tried next.
    const QUrl second = browser.current()->urls.at(browser.current()->urls.at(0) == first ? 1 : 0);
    // The URL must be escaped, because the square brackets around an IPv6 address would otherwise
    // be read as a character class.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Trying registry " + QRegularExpression::escape(second.toString())));
    browser.reportFailure(RegistryFailure::Refused, QStringLiteral("Connection refused"));
    // Moving to the other address of the same registry counts as a new choice and emits
    // registryChosen again, while no fallback is signalled.
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(browser.current()->baseUrl, second);
    QCOMPARE(fallback.size(), 0);
    QCOMPARE(browser.statusText(),
             QStringLiteral("Trying registry %1: %2 refused the connection")
                 .arg(second.toString(), first.toString()));

    // Only once both failed does it count as failed; the message names the URL last tried.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Registry " + QRegularExpression::escape(second.toString())));
    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    browser.reportFailure(RegistryFailure::Timeout);
    QCOMPARE(fallback.size(), 1);
    QCOMPARE(browser.statusText(),
             QStringLiteral("Peer-to-peer discovery: registry %1 did not answer in time")
                 .arg(second.toString()));
}

void tst_RegistryBrowser::failedRegistryComesBack_data()
{
    // Both ways of finding the registry must go through the same retries; apart from the set-up,
    // only the wording of the final status differs.
    QTest::addColumn<bool>("setByHand");
    QTest::newRow("set_by_hand") << true;
    QTest::newRow("discovered") << false;
}

// Tried again after 200, 400, 800, 800 ms while peer-to-peer discovery fills in; once it
// answers, the back-off starts afresh.
void tst_RegistryBrowser::failedRegistryComesBack()
{
    QFETCH(bool, setByHand);
    FakeServer server;
    RegistryBrowser browser(&server, {}, fastRetries());
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    QString error;
    if (setByHand)
        QVERIFY(browser.useFixedRegistry(QUrl(mainUrl), &error));
    else
        announce(server, "main", "0", "192.0.2.10");
    QTRY_COMPARE(chosen.size(), 1);
    const QString howFound = setByHand ? "set by hand" : "found by multicast DNS";

    QElapsedTimer clock;
    QList<qint64> waits;
    // The first choice has already been counted, so round 0 expects one fallback and two choices,
    // and round 3 ends with four and five.
    for (int round = 0; round < 4; ++round) {
        // Each ignoreMessage() covers a single message, so both are declared again in every round.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Registry " + mainUrl));
        QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
        browser.reportFailure(RegistryFailure::Refused);
        QCOMPARE(fallback.size(), round + 1);
        // Started only after reportFailure() has returned, when the retry may already be running,
        // so a wait can measure slightly short.
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(chosen.size(), round + 2, 2000);
        waits.append(clock.elapsed());
        QCOMPARE(browser.current()->baseUrl.toString(), mainUrl);
        QCOMPARE(browser.statusText(),
                 QStringLiteral("Peer-to-peer discovery: trying registry %1 again").arg(mainUrl));
    }
    // Doubling stops at maxRetryMs, so the fourth wait is 800 ms again rather than 1600. The check
    // below accepts 20 ms less and up to 400 ms more; the third wait may thus take from 780 to
    // 1199 ms, which a wait of 200 ms would not reach.
    const QList<int> expected {200, 400, 800, 800};
    for (int i = 0; i < waits.size(); ++i)
        QVERIFY2(waits.at(i) >= expected.at(i) - 20 && waits.at(i) < expected.at(i) + 400,
                 qPrintable(QString::number(waits.at(i))));

    // Without this the next wait would stay at 800 ms and break the 600 ms limit at the end. It
    // also ends the "trying again" wording, since being chosen for a retry does not yet count as
    // working.
    browser.reportAnswered();
    QCOMPARE(browser.statusText(), QStringLiteral("Registry %1, %2").arg(mainUrl, howFound));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Registry " + mainUrl));
    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    browser.reportFailure(RegistryFailure::Refused);
    clock.start();
    // One first choice, four retries in the loop and this one make six.
    QTRY_COMPARE(chosen.size(), 6);
    QVERIFY2(clock.elapsed() < 600, qPrintable(QString::number(clock.elapsed())));
}

void tst_RegistryBrowser::unicast_data()
{
    QTest::addColumn<QJsonArray>("records");
    // Names whose queries the DNS server leaves unanswered, as opposed to names it answers as
    // unknown.
    QTest::addColumn<QStringList>("silent");
    QTest::addColumn<QString>("first"); // the status once the first registry is chosen
    QTest::addColumn<QString>("failedOver"); // after it failed; empty: the test ends before

    // The "pri" equals the one unicast() announces by multicast, so only the way of discovery can
    // decide between the two registries.
    const QStringList txt {"api_proto=http", "api_ver=v1.3", "api_auth=false", "pri=10"};
    const QString type = QStringLiteral("_nmos-query._tcp");
    QJsonArray found
        = DnsServer::instance("reg", type, "plant.example", "reg.plant.example", 8870, txt);
    // The address record for the SRV target. The srv_to_silent_host row is built without one.
    found.append(DnsServer::address("reg.plant.example", "127.0.0.5"));
    // Announced by both with the same "pri": unicast DNS-SD first.
    QTest::newRow("unicast_first")
        << found << QStringList()
        << "Registry http://127.0.0.5:8870/x-nmos/query/v1.3, found by unicast DNS-SD"
        << "Registry " + mainUrl
            + ", found by multicast DNS: registry http://127.0.0.5:8870/x-nmos/query/v1.3 "
              "refused the connection";
    // The SRV record names a host that has no address: it is tried by name, and fails over.
    QTest::newRow("srv_to_silent_host")
        << DnsServer::instance("reg", type, "plant.example", "gone.plant.example", 8870, txt)
        << QStringList()
        << "Registry http://gone.plant.example:8870/x-nmos/query/v1.3, found by unicast DNS-SD"
        << "Registry " + mainUrl
            + ", found by multicast DNS: registry "
              "http://gone.plant.example:8870/x-nmos/query/v1.3 refused the connection";
    // Multicast DNS is not held up for long by a DNS server that does not answer, nor by
    // one that knows of no registry.
    QTest::newRow("error_no_answer") << QJsonArray() << QStringList {type + ".plant.example"}
                                     << "Registry " + mainUrl + ", found by multicast DNS"
                                     << "";
    // No records and no silent names: the server does reply, but has nothing to offer. The
    // previous row covers a server that says nothing.
    QTest::newRow("error_nxdomain")
        << QJsonArray() << QStringList() << "Registry " + mainUrl + ", found by multicast DNS"
        << "";
}

void tst_RegistryBrowser::unicast()
{
    QFETCH(QJsonArray, records);
    QFETCH(QStringList, silent);
    QFETCH(QString, first);
    QFETCH(QString, failedOver);
    if (!hasDns)
        QSKIP("no DNS server on 127.0.0.1:53 (the test runs in its own network namespace)");
    // The records must be in place before the browser is created, because it is given the DNS
    // server's address and the search domain in its constructor.
    QVERIFY2(dns.serve(records, silent), qPrintable(dns.errors()));

    FakeServer server;
    RegistryBrowser::Timing timing = fastRetries();
    // Longer than the one second after which the resolver gives up, so that the elapsed time tells
    // the two apart.
    timing.unicastWaitMs = 2000;
    QElapsedTimer clock;
    clock.start();
    RegistryBrowser browser(&server, {{"plant.example"}, QHostAddress::LocalHost}, timing);
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    // Every row has this multicast registry as well: the unicast rows fail over to it, and the
    // error rows end up with it directly.
    announce(server, "main", "10", "192.0.2.10");
    // The limit lies above unicastWaitMs, so a browser that sits out the whole wait is caught by
    // the time check below, with the measured time in the message.
    QTRY_COMPARE_WITH_TIMEOUT(chosen.size(), 1, 3000);
    QCOMPARE(browser.statusText(), first);
    // Less than the 2000 ms wait: the browser must go on as soon as the DNS look-up has ended,
    // whether with a result, an error or no answer.
    QVERIFY2(clock.elapsed() < 1800, qPrintable(QString::number(clock.elapsed())));
    // Rows without a second status know only the multicast registry, so there is nothing to fail
    // over to.
    if (failedOver.isEmpty())
        return;

    // The host differs from row to row, so the pattern stops after the scheme.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Registry http://"));
    browser.reportFailure(RegistryFailure::Refused);
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(browser.statusText(), failedOver);
}

// No widgets are used here, so a core application with its event loop is enough and no display is
// needed.
QTEST_GUILESS_MAIN(tst_RegistryBrowser)
#include "tst_registrybrowser.moc"
