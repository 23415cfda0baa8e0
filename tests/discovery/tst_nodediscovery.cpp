/*
 * Checks that nodes announced over multicast DNS are found by NMOSMdnsBrowser and end up as
 * entries in MainWindow. One ZeroconfPeer, started before the first test, is shared by all tests
 * and makes the announcements; a FakeNode local to each test answers HTTP on the announced port. A
 * test sets up its spies, starts the browser or window, registers a service under its own instance
 * name, and then polls for the outcome. Services are withdrawn again because the peer outlives the
 * test that registered them.
 */
#include "discovery/nmosmdnsbrowser.h"

#include "app/mainwindow.h"
#include "support/fakenode.h"
#include "support/mainwindowaccess.h"
#include "support/zeroconfpeer.h"

#include <QComboBox>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
const QString nodeType = QStringLiteral("_nmos-node._tcp.local.");
// An upper bound only: the QTRY macros return as soon as their condition holds, so a passing test
// does not wait this long.
constexpr int discoveryTimeoutMs = 20000;

// Every row announces its own instance, so the rows never see each other's nodes' results.
QString selfPath(const QString &version = QStringLiteral("v1.3"))
{
    return QStringLiteral("/x-nmos/node/%1/self").arg(version);
}
} // namespace

// python3-zeroconf announces nodes inside the test's private network namespace; their
// HTTP APIs are fake nodes on 127.0.0.1.
class tst_NodeDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void selfFetch_data();
    void selfFetch();
    void unsafeApiProtoIsNotFetched();
    void goodbyeRemovesNode();
    void entriesAppearInMainWindow();

private:
    // Created in initTestCase() rather than in a constructor, so that a failed start is reported
    // as a test failure with the peer's own error text.
    std::unique_ptr<ZeroconfPeer> peer;
};

void tst_NodeDiscovery::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariants, which needs their types registered, so this
    // comes before the first spy is made.
    qRegisterMetaType<QMap<QString, QString>>();
    peer = std::make_unique<ZeroconfPeer>();
    // When initTestCase() fails, Qt Test skips the test functions, so none of them needs to check
    // that the peer runs.
    QVERIFY2(peer->start(), qPrintable(peer->errors()));
}

void tst_NodeDiscovery::selfFetch_data()
{
    QTest::addColumn<QString>("instance");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QJsonObject>("txt");
    QTest::addColumn<QString>("version");
    // Picks the signal the row waits for: nodeSelfReady if true, nodeError if false. The next
    // column is read only when this one is true.
    QTest::addColumn<bool>("expectSelf");
    QTest::addColumn<bool>("expectNullDocument");

    // Without an api_ver record the node speaks v1.0 (IS-04 "Discovery: DNS-SD").
    QTest::newRow("json_defaults") << "node-json" << HttpResponse::json(R"({"id":"n1"})")
                                   << QJsonObject() << "v1.0" << true << false;
    // With "v1.1,v1.2" announced the browser has to request /x-nmos/node/v1.2/self, the highest
    // version in the list.
    QTest::newRow("json_picked_version")
        << "node-version" << HttpResponse::json(R"({"id":"n2"})")
        << QJsonObject {{"api_proto", "http"}, {"api_ver", "v1.1,v1.2"}} << "v1.2" << true << false;
    // A body that is not JSON still counts as an answer: nodeSelfReady arrives, but with a null
    // document.
    QTest::newRow("plain_text_null_document")
        << "node-text" << HttpResponse::text("hello") << QJsonObject {{"api_ver", "v1.3"}} << "v1.3"
        << true << true;
    // The body is valid JSON, so only the status code can turn this answer into an error.
    QTest::newRow("error_404") << "node-missing" << HttpResponse::json("{}", 404)
                               << QJsonObject {{"api_ver", "v1.3"}} << "v1.3" << false << false;
}

void tst_NodeDiscovery::selfFetch()
{
    QFETCH(QString, instance);
    QFETCH(HttpResponse, response);
    QFETCH(QJsonObject, txt);
    QFETCH(QString, version);
    QFETCH(bool, expectSelf);
    QFETCH(bool, expectNullDocument);

    FakeNode node;
    // The answer is set up for the expected version's path only, and the URL check further down
    // compares that same path.
    node.respond("GET", selfPath(version).toUtf8(), response);
    NMOSMdnsBrowser browser;
    QSignalSpy discovered(&browser, &NMOSMdnsBrowser::nodeDiscovered);
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    // Counts the HTTP requests seen when the instance is first reported; -1 stands for not
    // reported yet. The later comparison with 0 thus proves both that nodeDiscovered was emitted
    // and that it came before the fetch.
    int requestsWhenDiscovered = -1;
    connect(&browser, &NMOSMdnsBrowser::nodeDiscovered, this, [&](const QString &name) {
        if (name == instance && requestsWhenDiscovered < 0)
            requestsWhenDiscovered = node.requests().size();
    });
    browser.start();
    QVERIFY2(peer->registerService(instance, nodeType, node.port(), txt),
             qPrintable(peer->errors()));

    // Only the expected signal is waited for; the other one must still be empty at the end.
    QSignalSpy &outcome = expectSelf ? selfReady : errors;
    QTRY_VERIFY_WITH_TIMEOUT(!outcome.isEmpty(), discoveryTimeoutMs);
    QCOMPARE(requestsWhenDiscovered, 0);
    const QList<QVariant> first = discovered.first();
    QCOMPARE(first.at(0).toString(), instance);
    QCOMPARE(first.at(1).toString(), instance + QStringLiteral(".local."));
    QCOMPARE(first.at(2).value<quint16>(), node.port());

    const QUrl expectedUrl(
        QStringLiteral("http://127.0.0.1:%1%2").arg(node.port()).arg(selfPath(version)));
    QCOMPARE(outcome.first().at(0).toString(), instance);
    QCOMPARE(outcome.first().at(1).toUrl(), expectedUrl);
    if (expectSelf) {
        QCOMPARE(selfReady.first().at(2).value<QJsonDocument>().isNull(), expectNullDocument);
        QVERIFY(errors.isEmpty());
    } else {
        QVERIFY(!errors.first().at(2).toString().isEmpty());
        QVERIFY(selfReady.isEmpty());
    }
    QVERIFY(peer->unregisterService(instance, nodeType));
}

// An api_proto that is present but empty must be refused just like "file"; it is not the same as a
// missing record, which the json_defaults row of selfFetch() expects to be fetched over http.
void tst_NodeDiscovery::unsafeApiProtoIsNotFetched()
{
    FakeNode node;
    NMOSMdnsBrowser browser;
    QSignalSpy errors(&browser, &NMOSMdnsBrowser::nodeError);
    browser.start();
    QVERIFY(peer->registerService("node-file", nodeType, node.port(), {{"api_proto", "file"}}));
    QVERIFY(peer->registerService("node-empty-proto", nodeType, node.port(), {{"api_proto", ""}}));

    // The two errors may come in either order, so the names are collected first and looked up
    // afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(errors.size() >= 2, discoveryTimeoutMs);
    QStringList names;
    for (const QList<QVariant> &error : errors) {
        names.append(error.at(0).toString());
        QVERIFY2(error.at(2).toString().contains("neither http nor https"),
                 qPrintable(error.at(2).toString()));
    }
    QVERIFY(names.contains("node-file"));
    QVERIFY(names.contains("node-empty-proto"));
    // Both services point at this node's port, so a fetch of either would have shown up here.
    QVERIFY(node.requests().isEmpty());
    QVERIFY(peer->unregisterService("node-file", nodeType));
    QVERIFY(peer->unregisterService("node-empty-proto", nodeType));
}

void tst_NodeDiscovery::goodbyeRemovesNode()
{
    FakeNode node;
    node.respondJson("GET", selfPath().toUtf8(), R"({"id":"n"})");
    NMOSMdnsBrowser browser;
    QSignalSpy selfReady(&browser, &NMOSMdnsBrowser::nodeSelfReady);
    QSignalSpy removed(&browser, &NMOSMdnsBrowser::nodeRemoved);
    browser.start();
    QVERIFY(peer->registerService("node-leaving", nodeType, node.port(), {{"api_ver", "v1.3"}}));
    // Withdrawing only after the self document has arrived makes the removal concern a node the
    // browser has fully reported.
    QTRY_VERIFY_WITH_TIMEOUT(!selfReady.isEmpty(), discoveryTimeoutMs);

    QVERIFY(peer->unregisterService("node-leaving", nodeType));
    // Goodbyes of the services an earlier test withdrew may still arrive first.
    const auto leavingRemoved = [&removed] {
        // The spy is captured by reference, so each poll also sees the signals that came in since
        // the last one.
        for (const QList<QVariant> &signal : removed) {
            if (signal.at(0).toString() == QLatin1String("node-leaving"))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(leavingRemoved(), discoveryTimeoutMs);
}

void tst_NodeDiscovery::entriesAppearInMainWindow()
{
    FakeNode node;
    node.respondJson("GET", selfPath().toUtf8(), R"({"id":"n"})");
    // The sender has no format of its own; its flow_id leads to the flow that says video. The
    // receiver states its format directly.
    node.serveNodeLists(QJsonDocument::fromJson(R"({
        "flows": [{"id": "f0000000-0000-4000-8000-000000000001",
                   "format": "urn:x-nmos:format:video"}],
        "senders": [{"id": "5e000000-0000-4000-8000-000000000001", "label": "Cam1",
                     "flow_id": "f0000000-0000-4000-8000-000000000001",
                     "manifest_href": "http://127.0.0.1:1/sdp"}],
        "receivers": [{"id": "ec000000-0000-4000-8000-000000000001", "label": "Mon1",
                       "format": "urn:x-nmos:format:video"}],
        "devices": []
    })"));
    MainWindow window;
    MainWindowAccess access(window);
    QVERIFY(peer->registerService("studio-a", nodeType, node.port(), {{"api_ver", "v1.3"}}));

    const QString address = node.address();
    // findText() gives -1 for a missing text, so 0 means that the entry exists and is the first in
    // the box.
    QTRY_COMPARE_WITH_TIMEOUT(
        access.txCombo()->findText(QStringLiteral("studio-a (%1-Cam1)").arg(address)), 0,
        discoveryTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        access.rxCombo()->findText(QStringLiteral("studio-a (%1-Mon1)").arg(address)), 0,
        discoveryTimeoutMs);
    QVERIFY(access.deviceLists()->isDiscovered(address));

    // A node that leaves keeps its entries.
    QVERIFY(peer->unregisterService("studio-a", nodeType));
    // Nothing signals that entries were kept, so a fixed time has to pass. It is longer than the
    // one second for which RFC 6762 keeps a record after its goodbye.
    QTest::qWait(1500);
    QCOMPARE(access.txCombo()->count(), 1);
    QCOMPARE(access.rxCombo()->count(), 1);
}

// MainWindow is a widget window and needs the full application object that this macro creates.
QTEST_MAIN(tst_NodeDiscovery)
#include "tst_nodediscovery.moc"
