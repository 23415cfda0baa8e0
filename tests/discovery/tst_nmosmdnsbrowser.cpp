#include "discovery/nmosmdnsbrowser.h"

#include "mdns/browser.h"
#include "mdns/fakeserver.h"
#include "mdns/resolver.h"
#include "mdns/timer.h"
#include "nmos/nmosreply.h"
#include "nmos/nodetls.h"
#include "support/fakenode.h"
#include "support/testcertificates.h"
#include "support/unreachableport.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QtTest>

using QMdnsEngine::Message;

namespace {
const QByteArray nodeType = "_nmos-node._tcp.local.";
// How long to wait for results that come after a timeout. It has to exceed the 5 seconds allowed
// for an answer and the 2 seconds allowed for a connection, which the expected error texts name.
constexpr int slowMs = 12000;

// For "studio" this gives "studio._nmos-node._tcp.local.".
QByteArray instance(const QByteArray &name)
{
    return name + '.' + nodeType;
}

// The PTR, SRV and TXT of one node service, as its responder announces them.
Message announce(const QByteArray &name, const QByteArray &host, quint16 port,
                 const QMap<QByteArray, QByteArray> &txt = {{"api_ver", "v1.3"}})
{
    // The host is separate from the service name, so several services can share one. No address is
    // included: a test sends it on its own with addresses(), which is what sets off the fetch.
    return records::response({records::ptr(nodeType, instance(name)),
                              records::srv(instance(name), host, port),
                              records::txt(instance(name), txt)});
}

// Puts the whole list into one message, so the browser learns of these addresses together. Call it
// twice to have them arrive one after the other.
Message addresses(const QByteArray &host, const QStringList &list)
{
    QList<QMdnsEngine::Record> answers;
    for (const QString &address : list)
        answers.append(records::address(host, address));
    return records::response(answers);
}

// A TTL of 0 withdraws the service, but not at once: the test must also advance the library's
// clock by 1000 ms.
Message goodbye(const QByteArray &name)
{
    return records::response({records::ptr(nodeType, instance(name), 0)});
}

// Objects given to deleteLater remain children of the browser until their DeferredDelete event is
// handled, and processEvents alone does not do that. Sending those events first lets findChildren
// count what is really left; processEvents then runs whatever else is queued.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Sets the address a message seems to come from. Announcements that do not pass through here keep
// the message's own default, which makes them another source.
Message from(Message message, const char *source)
{
    message.setAddress(QHostAddress(QString::fromLatin1(source)));
    return message;
}

} // namespace

// Discovery on the fake mDNS server; the nodes' HTTP APIs are fake nodes on 127.0.0.1.
class tst_NMOSMdnsBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pickApiVersion_data();
    void pickApiVersion();
    void selfUrl_data();
    void selfUrl();
    void startAndStopAreIdempotent();
    void fetch_data();
    void fetch();
    void httpsNode_data();
    void httpsNode();
    void cachedThenFreshIsReportedOnce();
    void dualStackNodeIsReportedOnce();
    void failedAddressFallsBackToTheNext();
    void oneResolverPerHostFollowsTheServices();
    void fetchesAreBounded();
    void silentNodeHoldsBackNoOne();
    void unreachableAddressIsHeldBack();
    void floodingSourceHoldsBackNoOtherSource();

private:
    TestCertificates certificates;
};

void tst_NMOSMdnsBrowser::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the tests, so none of them runs without its
    // certificates.
    QVERIFY(certificates.make());
    // QSignalSpy can record an argument only if its type is known to the meta-object system, and
    // Qt does not register this map by itself.
    qRegisterMetaType<QMap<QString, QString>>();
    // Goodbyes take effect when the test moves the library's clock on.
    QMdnsEngine::Timer::setManualClock(true);
}

// The rule behind the rows: the highest version in the list that the application speaks wins.
// Entries are trimmed but must otherwise match exactly, including their case.
void tst_NMOSMdnsBrowser::pickApiVersion_data()
{
    QTest::addColumn<QString>("apiVer");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all_versions") << "v1.0,v1.1,v1.2,v1.3" << true << "v1.3";
    QTest::newRow("blank_parts_trimmed") << " v1.1 ,  v1.2 " << true << "v1.2";
    QTest::newRow("fitting_after_unfitting") << "x,v1.1" << true << "v1.1";
    // Read as numbers, 1.10 is newer than 1.3, but it is not a version the application speaks, so
    // the lower one is taken.
    QTest::newRow("unspoken_newer_skipped") << "v1.3, v1.10" << true << "v1.3";
    QTest::newRow("unspoken_major_skipped") << "v2.0,v1.3" << true << "v1.3";
    // "v1.03" must not pass for "v1.3", or the request would go to a version the node did not
    // name.
    QTest::newRow("leading_zero_not_spoken") << "v1.03,v1.2" << true << "v1.2";
    QTest::newRow("empty_v1_0") << "" << true << "v1.0";
    // A list without a single entry counts like a missing record and falls back to v1.0.
    QTest::newRow("only_commas_v1_0") << ",,," << true << "v1.0";
    QTest::newRow("missing_v1_0") << "" << false << "v1.0";
    // A list with entries of which none fits gives an empty result and not the v1.0 fallback: the
    // node did say what it speaks.
    QTest::newRow("error_nothing_fits") << "foo,bar" << true << QString();
    QTest::newRow("error_upper_case") << "V1.3" << true << QString();
    QTest::newRow("error_only_unspoken") << "v2.0,v1.4" << true << QString();
    // The chosen version becomes part of the request path, so text from the network must not get
    // into it unless it is a known version.
    QTest::newRow("error_path") << "../../../../admin" << true << QString();
}

void tst_NMOSMdnsBrowser::pickApiVersion()
{
    QFETCH(QString, apiVer);
    QFETCH(bool, present);
    QFETCH(QString, expected);
    QCOMPARE(NMOSMdnsBrowser::pickApiVersion(apiVer, present), expected);
}

void tst_NMOSMdnsBrowser::selfUrl_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    // The port appears even where it is the scheme's default, so the URL always shows which port
    // was announced.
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
    // The "%" before the scope id is itself escaped inside a URL, so "%2" becomes "%252".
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
    // The way back from the URL must give the same address. This would catch a lost IPv6 scope or
    // a wrongly escaped one.
    QCOMPARE(QHostAddress(url.host()), QHostAddress(address));
}

void tst_NMOSMdnsBrowser::startAndStopAreIdempotent()
{
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    // Stopping a browser that was never started must do nothing.
    browser.stop();
    QVERIFY(browser.findChildren<QMdnsEngine::Browser *>().isEmpty());

    // Has to precede start(), which prints the line. A message announced here that never comes
    // fails the test.
    QTest::ignoreMessage(QtInfoMsg, "Browsing for _nmos-node._tcp.local.");
    browser.start();
    // The second start must not add another mDNS browser, or each service would be reported twice.
    browser.start();
    QCOMPARE(browser.findChildren<QMdnsEngine::Browser *>().size(), 1);

    browser.stop();
    // Checked without settle(): the mDNS browser is gone as soon as stop() returns.
    QVERIFY(browser.findChildren<QMdnsEngine::Browser *>().isEmpty());
    browser.stop();
}

void tst_NMOSMdnsBrowser::fetch_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QJsonObject>("txt");
    QTest::addColumn<QString>("url"); // %1 the node's port; empty: nothing is fetched
    QTest::addColumn<QString>("outcome"); // "self", "null" (non-JSON) or the error's start

    const QJsonObject v1_3 {{"api_ver", "v1.3"}};

    // Without an api_ver record a node speaks v1.0 (IS-04 "Discovery: DNS-SD").
    QTest::newRow("json_defaults") << HttpResponse::json(R"({"id":"n1"})") << QJsonObject()
                                   << "http://127.0.0.1:%1/x-nmos/node/v1.0/self"
                                   << "self";
    // Both versions are spoken, so the higher one, v1.2, goes into the path.
    QTest::newRow("json_picked_version")
        << HttpResponse::json(R"({"id":"n2"})") << QJsonObject {{"api_ver", "v1.1,v1.2"}}
        << "http://127.0.0.1:%1/x-nmos/node/v1.2/self"
        << "self";
    // A successful answer that is not JSON still counts as ready, with a null document, and it is
    // left to the receiver of the signal to check for that.
    QTest::newRow("plain_text_null_document")
        << HttpResponse::text("hello") << v1_3 << "http://127.0.0.1:%1/x-nmos/node/v1.3/self"
        << "null";
    QTest::newRow("error_404") << HttpResponse::json("{}", 404) << v1_3
                               << "http://127.0.0.1:%1/x-nmos/node/v1.3/self"
                               << "Error transferring";
    // The fake node speaks plain HTTP here, so the https fetch has to fail. The browser must
    // report that and not try again over http.
    QTest::newRow("error_https_kept")
        << HttpResponse::json("{}") << QJsonObject {{"api_proto", "https"}, {"api_ver", "v1.3"}}
        << "https://127.0.0.1:%1/x-nmos/node/v1.3/self"
        << "";
    // The signal still carries the URL that would have been used, although no request is made.
    QTest::newRow("error_file_proto")
        << HttpResponse::json("{}") << QJsonObject {{"api_proto", "file"}, {"api_ver", "v1.3"}}
        << "file://127.0.0.1:%1/x-nmos/node/v1.3/self"
        << "Not fetched: api_proto \"file\" is neither http nor https";
    // The body is 2 MB of blanks between brackets, so it is valid JSON and its size is the one
    // thing wrong with it.
    QTest::newRow("error_oversized")
        << HttpResponse::json("[" + QByteArray(2 * 1024 * 1024, ' ') + "]") << v1_3
        << "http://127.0.0.1:%1/x-nmos/node/v1.3/self"
        << "Answer larger than 1 MB";
    HttpResponse silent;
    silent.delivery = HttpResponse::Delivery::NeverAnswer;
    QTest::newRow("error_never_answers")
        << silent << v1_3 << "http://127.0.0.1:%1/x-nmos/node/v1.3/self"
        << "No answer from the node within 5 seconds";
    // Unlike the failures above, this one raises no nodeError: without a usable version there is
    // no URL to report, and a warning in the log is the only trace.
    QTest::newRow("error_bad_api_ver")
        << HttpResponse::json("{}") << QJsonObject {{"api_ver", "../../../../admin"}} << QString()
        << QString();
}

void tst_NMOSMdnsBrowser::fetch()
{
    QFETCH(HttpResponse, response);
    QFETCH(QJsonObject, txt);
    QFETCH(QString, url);
    QFETCH(QString, outcome);

    FakeNode node;
    // The answer is registered under the path of the expected URL, so a request for another
    // version would not receive it.
    if (!url.isEmpty())
        node.respond("GET", QUrl(url.arg(node.port())).path().toUtf8(), response);
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    // The spies are attached before start() so that they miss no signal.
    QSignalSpy discovered(&browser, &NMOSMdnsBrowser::nodeDiscovered);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    QMap<QByteArray, QByteArray> attributes;
    for (auto it = txt.begin(); it != txt.end(); ++it)
        attributes.insert(it.key().toUtf8(), it.value().toString().toUtf8());
    // Expected warnings are declared ahead of the delivery that can cause them; one that never
    // appears fails the test.
    if (url.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Not fetched: studio offers api_ver .*admin"));
    server.deliver(announce("studio", "studio.local.", node.port(), attributes));
    // Delivery is synchronous, so nodeDiscovered has already been raised, before the host has any
    // address.
    QCOMPARE(discovered.size(), 1);
    QCOMPARE(discovered.first().at(1).toString(), QStringLiteral("studio.local."));
    const bool self = outcome == "self" || outcome == "null";
    if (!url.isEmpty() && !self)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GET .* failed: "));
    // The address is the last thing missing, and the fetch can start from here.
    server.deliver(addresses("studio.local.", {"127.0.0.1"}));

    if (url.isEmpty()) {
        // Gives a fetch that should not exist the chance to show itself before the checks that
        // nothing happened.
        settle();
        QVERIFY(selfReady.isEmpty());
        QVERIFY(errors.isEmpty());
        QVERIFY(browser.findChildren<NmosReply *>().isEmpty());
        QVERIFY(node.requests().isEmpty());
        return;
    }
    // The wait is for the expected signal; the other spy must still be empty afterwards.
    QSignalSpy &result = self ? selfReady : errors;
    QTRY_COMPARE_WITH_TIMEOUT(result.size(), 1, slowMs);
    QCOMPARE(result.first().at(0).toString(), QStringLiteral("studio"));
    QCOMPARE(result.first().at(1).toUrl(), QUrl(url.arg(node.port())));
    if (self) {
        QCOMPARE(selfReady.first().at(2).value<QJsonDocument>().isNull(), outcome == "null");
        QVERIFY(errors.isEmpty());
    } else {
        QVERIFY2(errors.first().at(2).toString().startsWith(outcome),
                 qPrintable(errors.first().at(2).toString()));
        QVERIFY(selfReady.isEmpty());
    }
}

void tst_NMOSMdnsBrowser::httpsNode_data()
{
    QTest::addColumn<QString>("bundle"); // the plant CA bundle set; empty: none
    QTest::addColumn<QString>("expectedError"); // empty: the self is reported

    QTest::newRow("plant_ca_bundle") << "plant-ca" << QString();
    QTest::newRow("error_no_bundle")
        << QString()
        << "Certificate of 127.0.0.1 not accepted: The issuer certificate of a locally looked up "
           "certificate could not be found; No certificates could be verified";
    // A bundle without the issuer of the node's certificate ends in the same error as no bundle at
    // all.
    QTest::newRow("error_other_ca")
        << "other-ca"
        << "Certificate of 127.0.0.1 not accepted: The issuer certificate of a locally looked up "
           "certificate could not be found; No certificates could be verified";
}

// The self of a node announced with api_proto=https is fetched as every other request to a
// node is: verified against the system's CAs and the plant CA bundle.
void tst_NMOSMdnsBrowser::httpsNode()
{
    QFETCH(QString, bundle);
    QFETCH(QString, expectedError);
    // The variable belongs to the whole process. Each row sets or clears it at its start, so a row
    // that fails halfway cannot pass its bundle on to the next.
    if (bundle.isEmpty())
        qunsetenv(NodeTls::bundleVariable);
    else
        qputenv(NodeTls::bundleVariable, certificates.file(bundle + ".pem").toUtf8());
    FakeNode node;
    // From here on the fake node answers over TLS with the certificate named "node".
    QVERIFY(certificates.serve(node, "node"));
    node.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"secure"})");
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    if (!expectedError.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GET https://.* failed: "));
    server.deliver(announce("secure", "secure.local.", node.port(),
                            {{"api_proto", "https"}, {"api_ver", "v1.3"}}));
    server.deliver(addresses("secure.local.", {"127.0.0.1"}));

    // Waits for either signal, so a wrong outcome shows up in the checks below with its error text
    // and not as a bare timeout.
    QTRY_COMPARE(selfReady.size() + errors.size(), 1);
    if (expectedError.isEmpty()) {
        // value() and not at(), because the message may be built even when errors is empty.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).value(2).toString()));
        QCOMPARE(selfReady.first().at(1).toUrl().scheme(), QStringLiteral("https"));
        QCOMPARE(selfReady.first().at(2).toJsonDocument().object().value("id").toString(),
                 QStringLiteral("secure"));
    } else {
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(2).toString(), expectedError);
    }
    qunsetenv(NodeTls::bundleVariable);
}

void tst_NMOSMdnsBrowser::cachedThenFreshIsReportedOnce()
{
    FakeNode node;
    node.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"n"})");
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    browser.start();
    server.deliver(announce("studio", "studio.local.", node.port()));
    server.deliver(addresses("studio.local.", {"127.0.0.1"}));
    // The first visit must be complete before the node leaves, so that its address is cached and
    // its fetch is no longer open.
    QTRY_COMPARE(selfReady.size(), 1);

    // It leaves and comes back: its address is still in the cache, and then answered afresh.
    server.deliver(goodbye("studio"));
    // Carries the goodbye out. One second is far too short for the cached address to expire.
    QMdnsEngine::Timer::advance(1000);
    server.deliver(announce("studio", "studio.local.", node.port()));
    // The second report comes without a new address message, so the address was taken from the
    // cache.
    QTRY_COMPARE(selfReady.size(), 2);
    // The same address again, now from the network. It must not start a third fetch, which the
    // node's request count confirms at the end.
    server.deliver(addresses("studio.local.", {"127.0.0.1"}));
    settle();
    QVERIFY(browser.findChildren<NmosReply *>().isEmpty());
    QCOMPARE(selfReady.size(), 2);
    QCOMPARE(node.requests().size(), 2);
}

void tst_NMOSMdnsBrowser::dualStackNodeIsReportedOnce()
{
    FakeNode node;
    node.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"n"})");
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    server.deliver(announce("studio", "studio.local.", node.port()));
    // Three addresses for one host in a single message. Once the first has answered, the other two
    // must not be tried: they would add a second report or, as nothing need listen there, an
    // error.
    server.deliver(addresses("studio.local.", {"127.0.0.1", "::1", "2001:db8::7"}));
    QTRY_COMPARE(selfReady.size(), 1);
    settle();
    QVERIFY(browser.findChildren<NmosReply *>().isEmpty());
    QCOMPARE(selfReady.first().at(1).toUrl().host(), QStringLiteral("127.0.0.1"));
    QVERIFY(errors.isEmpty());
    // Counted at the node as well, since a second request could otherwise go unnoticed behind a
    // single signal.
    QCOMPARE(node.requests().size(), 1);
}

void tst_NMOSMdnsBrowser::failedAddressFallsBackToTheNext()
{
    FakeNode node;
    node.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"n"})");
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    server.deliver(announce("studio", "studio.local.", node.port()));
    // Nothing listens at ::1 on the node's port.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^GET http://\\[::1\\].* failed: "));
    // Delivered in a message of its own, ahead of the working address, so that the failing one is
    // tried first.
    server.deliver(addresses("studio.local.", {"::1"}));
    server.deliver(addresses("studio.local.", {"127.0.0.1"}));
    QTRY_COMPARE(selfReady.size(), 1);
    // The failed address is reported although the node is found afterwards, so a nodeError does
    // not mean that the node is lost.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(selfReady.first().at(1).toUrl().host(), QStringLiteral("127.0.0.1"));
}

void tst_NMOSMdnsBrowser::oneResolverPerHostFollowsTheServices()
{
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    browser.start();
    // Settles before counting, because a resolver that has been let go may still be waiting for
    // its deletion.
    const auto resolvers = [&] {
        settle();
        return browser.findChildren<QMdnsEngine::Resolver *>().size();
    };
    // Three services on two hosts: cam-1 and cam-2 share the resolver of host-a, and mon-1 has
    // that of host-b.
    server.deliver(announce("cam-1", "host-a.local.", 80));
    server.deliver(announce("cam-2", "host-a.local.", 81));
    server.deliver(announce("mon-1", "host-b.local.", 80));
    QCOMPARE(resolvers(), 2);

    // TXT churn replaces nothing; a new host replaces the resolver of the last service on
    // the old one.
    for (int i = 0; i < 50; ++i)
        server.deliver(announce("cam-1", "host-a.local.", 80, {{"seq", QByteArray::number(i)}}));
    QCOMPARE(resolvers(), 2);
    // The count stays at 2 because one goes as one comes: host-b loses its last service and host-c
    // gains its first.
    server.deliver(announce("mon-1", "host-c.local.", 80));
    QCOMPARE(resolvers(), 2);

    // Both have to leave before the resolver of host-a can go; with one of them left it would
    // still be needed. After that mon-1 keeps the one for host-c.
    server.deliver(goodbye("cam-1"));
    server.deliver(goodbye("cam-2"));
    QMdnsEngine::Timer::advance(1000);
    QTRY_COMPARE(resolvers(), 1);
    server.deliver(goodbye("mon-1"));
    QMdnsEngine::Timer::advance(1000);
    QTRY_COMPARE(resolvers(), 0);
}

void tst_NMOSMdnsBrowser::fetchesAreBounded()
{
    // A node that takes requests and never answers keeps its fetches open, so they can be counted.
    HttpResponse silent;
    silent.delivery = HttpResponse::Delivery::NeverAnswer;
    FakeNode node;
    node.respond("GET", "/x-nmos/node/v1.3/self", silent);
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    browser.start();
    // Each of the 150 services has a host name of its own, though they all lead to the same fake
    // node.
    for (int i = 0; i < 150; ++i) {
        const QByteArray host = "host-" + QByteArray::number(i) + ".local.";
        server.deliver(announce("node-" + QByteArray::number(i), host, node.port()));
        server.deliver(addresses(host, {"127.0.0.1"}));
    }
    // Counted right after the deliveries, when no fetch has been open long enough to count as
    // slow, so the lower of the two bounds applies.
    QCOMPARE(browser.findChildren<NmosReply *>().size(), NMOSMdnsBrowser::MaximumConcurrentFetches);
    // Once those are slow, others start, up to the bound of open fetches.
    QTRY_COMPARE(browser.findChildren<NmosReply *>().size(), NMOSMdnsBrowser::MaximumOpenFetches);
}

void tst_NMOSMdnsBrowser::silentNodeHoldsBackNoOne()
{
    HttpResponse silent;
    silent.delivery = HttpResponse::Delivery::NeverAnswer;
    FakeNode quiet;
    quiet.respond("GET", "/x-nmos/node/v1.3/self", silent);
    FakeNode good;
    good.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"n"})");
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    // Each call covers a single warning, so it is needed twice: for the two fetches that time out
    // before the test ends.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed: No answer from the node"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed: No answer from the node"));
    // Three services on one host and port, one more than may be fetched there at a time.
    for (int i = 0; i < 3; ++i)
        server.deliver(announce("quiet-" + QByteArray::number(i), "quiet.local.", quiet.port()));
    server.deliver(addresses("quiet.local.", {"127.0.0.1"}));
    server.deliver(announce("good", "good.local.", good.port()));
    server.deliver(addresses("good.local.", {"127.0.0.1"}));

    QTRY_COMPARE(selfReady.size(), 1);
    // The good node was reported before any quiet fetch had timed out, so it did not have to wait
    // for them.
    QVERIFY(errors.isEmpty());
    // The third quiet service is still queued here, and its request has not reached the node.
    QCOMPARE(quiet.requests().size(), NMOSMdnsBrowser::MaximumFetchesPerEndpoint);
    // Once the first two have timed out, the third service at that endpoint gets its turn.
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, slowMs);
    QTRY_COMPARE(quiet.requests().size(), 3);
}

void tst_NMOSMdnsBrowser::unreachableAddressIsHeldBack()
{
    // Connections to this port do not complete, so the fetch ends by the connection timeout and
    // not by the longer one for an answer.
    UnreachablePort far;
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed: No connection to the node"));
    server.deliver(announce("far-1", "far-1.local.", far.port));
    server.deliver(addresses("far-1.local.", {"127.0.0.1"}));
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, slowMs);
    QCOMPARE(errors.first().at(2).toString(),
             QStringLiteral("No connection to the node within 2 seconds"));
    // Clears away the finished fetch, which would otherwise be counted by the check that far-2 has
    // none.
    settle();

    // Another service at that address and port waits until the address may be tried again.
    server.deliver(announce("far-2", "far-2.local.", far.port));
    // far-2 has its own service and host names and shares just the address and port with far-1, so
    // the hold applies to the endpoint and not to the node.
    server.deliver(addresses("far-2.local.", {"127.0.0.1"}));
    QVERIFY(browser.findChildren<NmosReply *>().isEmpty());
    // The hold runs on the library's clock, so the test can skip it. The fetch starts within this
    // call, which is why the next line need not wait.
    QMdnsEngine::Timer::advance(NMOSMdnsBrowser::UnreachableHoldMs);
    QCOMPARE(browser.findChildren<NmosReply *>().size(), 1);
}

void tst_NMOSMdnsBrowser::floodingSourceHoldsBackNoOtherSource()
{
    UnreachablePort far;
    FakeNode good;
    good.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"n"})");
    FakeServer server;
    NMOSMdnsBrowser browser(&server);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    // More services than fetches may be open, all from one source, before the good node.
    for (int i = 0; i < NMOSMdnsBrowser::MaximumOpenFetches + 20; ++i) {
        const QByteArray host = "far-" + QByteArray::number(i) + ".local.";
        // The service and its address both carry the flooding source, so nothing in the flood
        // counts towards another sender.
        server.deliver(
            from(announce("far-" + QByteArray::number(i), host, far.port), "192.0.2.66"));
        server.deliver(from(addresses(host, {"127.0.0.1"}), "192.0.2.66"));
    }
    // Delivered last and without from(), so it comes from a different source. In a single queue it
    // would stand behind more fetches than may be open at once.
    server.deliver(announce("good", "good.local.", good.port()));
    server.deliver(addresses("good.local.", {"127.0.0.1"}));

    // It takes its turn beside them, long before any of theirs has timed out.
    QTRY_COMPARE_WITH_TIMEOUT(selfReady.size(), 1, slowMs);
    // No error yet means that no connection of the flood has reached its timeout, so the good node
    // did not get its turn merely because one of them gave up.
    QVERIFY(errors.isEmpty());
}

QTEST_MAIN(tst_NMOSMdnsBrowser)
#include "tst_nmosmdnsbrowser.moc"
