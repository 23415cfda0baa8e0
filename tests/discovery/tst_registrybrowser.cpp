#include "discovery/registrybrowser.h"

#include "mdns/fakeserver.h"
#include "mdns/timer.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

const QByteArray QueryType = "_nmos-query._tcp.local.";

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
    server.deliver(records::response({records::address(instance + ".local.", address)}));
}

} // namespace

class tst_RegistryBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timer::setManualClock(true); }
    void choosesBestAnnounced();
    void failover_data();
    void failover();
    void withdrawnMovesOn();
    void fixedRegistry_data();
    void fixedRegistry();
    void fixedRegistryFailsToPeerToPeer();
};

void tst_RegistryBrowser::choosesBestAnnounced()
{
    FakeServer server;
    RegistryBrowser browser(&server);
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    announce(server, "second", "20", "192.0.2.20");
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(browser.current()->baseUrl.toString(),
             QStringLiteral("http://192.0.2.20:8870/x-nmos/query/v1.3"));

    // A better registry that appears later does not take over from a working one.
    announce(server, "first", "10", "192.0.2.10");
    QTest::qWait(0);
    QCOMPARE(browser.current()->name, QStringLiteral("second"));
}

void tst_RegistryBrowser::failover_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("reason");
    QTest::newRow("error_refused") << int(RegistryFailure::Refused) << "connection refused";
    QTest::newRow("error_timeout") << int(RegistryFailure::Timeout) << "no answer in time";
    QTest::newRow("error_5xx") << int(RegistryFailure::ServerError) << "server error";
}

void tst_RegistryBrowser::failover()
{
    QFETCH(int, failure);
    QFETCH(QString, reason);

    FakeServer server;
    RegistryBrowser browser(&server);
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    announce(server, "main", "0", "192.0.2.10");
    QTRY_COMPARE(chosen.size(), 1);
    announce(server, "backup", "5", "192.0.2.11");
    QTest::qWait(0);

    const QString mainFailed = QStringLiteral("Registry main "
                                              "(http://192.0.2.10:8870/x-nmos/query/v1.3) failed: ")
        + reason;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(mainFailed));
    browser.reportFailure(RegistryFailure(failure));
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(browser.current()->name, QStringLiteral("backup"));
    QVERIFY2(browser.statusText().startsWith(mainFailed), qPrintable(browser.statusText()));
    QVERIFY(browser.statusText().contains(QStringLiteral("using registry backup")));
    QCOMPARE(fallback.size(), 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Registry backup")));
    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    browser.reportFailure(RegistryFailure(failure), QStringLiteral("HTTP 503"));
    QCOMPARE(fallback.size(), 1);
    QVERIFY(!browser.current());
    QVERIFY(browser.statusText().contains(QStringLiteral("(HTTP 503)")));
    QVERIFY(browser.statusText().endsWith(
        QStringLiteral("no registry left, using peer-to-peer discovery")));

    // A registry whose announcement changes is taken up again; a cache flush spares records
    // younger than a second (RFC 6762 section 10.2).
    Timer::advance(1500);
    announce(server, "main", "1", "192.0.2.10");
    QTRY_COMPARE(chosen.size(), 3);
}

void tst_RegistryBrowser::withdrawnMovesOn()
{
    FakeServer server;
    RegistryBrowser browser(&server);
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    announce(server, "only", "0", "192.0.2.10");
    QTRY_COMPARE(chosen.size(), 1);

    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    server.deliver(announcement("only", "0", "192.0.2.10", 0));
    Timer::advance(2000);
    QTRY_COMPARE(fallback.size(), 1);
    QVERIFY(browser.statusText().startsWith(QStringLiteral("Registry only")));
}

void tst_RegistryBrowser::fixedRegistry_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("baseUrl");
    QTest::newRow("root_added") << "http://registry.example:8870"
                                << "http://registry.example:8870/x-nmos/query/v1.3";
    QTest::newRow("path_kept") << "https://registry.example/x-nmos/query/v1.3/"
                               << "https://registry.example/x-nmos/query/v1.3";
    QTest::newRow("error_scheme") << "file:///etc/passwd"
                                  << "";
    QTest::newRow("error_no_host") << "http:///x-nmos/query/v1.3"
                                   << "";
    QTest::newRow("error_query") << "http://registry.example/?paging.limit=1"
                                 << "";
}

void tst_RegistryBrowser::fixedRegistry()
{
    QFETCH(QString, url);
    QFETCH(QString, baseUrl);
    FakeServer server;
    RegistryBrowser browser(&server);
    QSignalSpy chosen(&browser, &RegistryBrowser::registryChosen);
    QString error;
    QCOMPARE(browser.useFixedRegistry(QUrl(url), &error), !baseUrl.isEmpty());
    QCOMPARE(browser.current() ? browser.current()->baseUrl.toString() : QString(), baseUrl);
    QCOMPARE(error.isEmpty(), !baseUrl.isEmpty());
    QCOMPARE(chosen.size(), baseUrl.isEmpty() ? 0 : 1);
}

void tst_RegistryBrowser::fixedRegistryFailsToPeerToPeer()
{
    FakeServer server;
    RegistryBrowser browser(&server);
    QSignalSpy fallback(&browser, &RegistryBrowser::fallBackToPeerToPeer);
    QString error;
    QVERIFY(browser.useFixedRegistry(QUrl("http://192.0.2.50:8870"), &error));
    // An announced registry does not take the operator's one's place.
    announce(server, "announced", "0", "192.0.2.10");
    QTest::qWait(0);
    QCOMPARE(browser.current()->baseUrl.host(), QStringLiteral("192.0.2.50"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Registry http://192.0.2.50"));
    QTest::ignoreMessage(QtWarningMsg, "No registry left: peer-to-peer discovery");
    browser.reportFailure(RegistryFailure::Refused);
    QCOMPARE(fallback.size(), 1);
    QVERIFY(!browser.current());

    browser.useDiscovery();
    QCOMPARE(browser.current()->name, QStringLiteral("announced"));
    QVERIFY(browser.statusText().startsWith(QStringLiteral("Using registry announced")));
}

QTEST_GUILESS_MAIN(tst_RegistryBrowser)
#include "tst_registrybrowser.moc"
