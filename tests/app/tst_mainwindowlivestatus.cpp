/*
 * Runs the main window against simulated and fake nodes and checks the status text and the light
 * of its transmitter and receiver rows. A test first starts its nodes, then makes them known to
 * the window by a discovery call, an announcement, a typed address or a list record. Most tests
 * wait for a known starting text, so that a later text can only come from a later read. Changes
 * then come from the window's own buttons, from a second NMOS client or from a node that goes away
 * or falls silent. Each refresh period is chosen so that polling either must bring the change or
 * cannot have brought it.
 */
#include "app/mainwindow.h"

#include "nmos/nmosclient.h"
#include "nmos/statusrefresher.h"
#include "simnode.h"
#include "simulator.h"
#include "support/fakenode.h"
#include "support/logcapture.h"
#include "support/mainwindowaccess.h"
#include "support/modalcapture.h"
#include "support/patchbench.h"
#include "support/testcertificates.h"
#include "widgets/elidedlabel.h"
#include "widgets/lightindicator.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {

// Replaces the five second default of the QTRY macros where the window must first find the
// announced nodes by itself.
constexpr int discoveryTimeoutMs = 15000;

// The tests rely on the nodes being named studio-1, studio-2 in order. A firstPort is passed only
// to bring a node back where an earlier one listened.
SimOptions plant(int nodes, bool announce, quint16 firstPort = 0)
{
    SimOptions options;
    options.nodes = nodes;
    options.firstPort = firstPort;
    options.namePrefix = QStringLiteral("studio");
    options.announce = announce;
    return options;
}

QUrl selfUrl(const QString &address)
{
    return QUrl(QStringLiteral("http://%1/x-nmos/node/v1.3/self").arg(address));
}

// Picks the entry of the node with this label.
bool pick(QComboBox *combo, const QString &address, const QString &label)
{
    const int index = combo->findText(QStringLiteral("(%1-%2)").arg(address, label),
                                      Qt::MatchEndsWith | Qt::MatchCaseSensitive);
    // An entry not listed yet leaves the box alone and gives false, so callers can repeat the call
    // under QTRY until it appears.
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index >= 0;
}

// Another controller patches the node's first video receiver from the node's first video
// sender, as any IS-05 client would.
bool patchFromOutside(const SimNode &tx, const SimNode &rx, QString *error)
{
    // A client apart from the window's own, so the window has to learn of the patch from the
    // nodes.
    NmosClient other;
    NmosClient::SenderInfo sender;
    NmosClient::ReceiverInfo receiver;
    if (!other.findSender(tx.address(), NmosClient::Video, sender, {})
        || !other.findReceiver(rx.address(), NmosClient::Video, receiver, {})) {
        *error = QStringLiteral("no video endpoints");
        return false;
    }
    // Only the video receiver is patched, which is why the tests expect "(video)" after this and
    // "(video, audio, data)" after the window's own connect.
    return other.patchReceiver(sender, receiver, error);
}

// Looked up by object name: a name the window does not use gives null, and the callers dereference
// the result directly.
ElidedLabel *statusLine(MainWindow &window, bool tx)
{
    return window.findChild<ElidedLabel *>(tx ? QStringLiteral("txStatus")
                                              : QStringLiteral("rxStatus"));
}

StatusRefresher *refresher(MainWindow &window)
{
    return window.findChild<StatusRefresher *>(QStringLiteral("statusRefresher"));
}

} // namespace

// The status lines and lights of the main window against simulated nodes: what a patch made,
// what another controller changed, and nodes that stop answering.
class tst_MainWindowLiveStatus : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test of its own, so each one builds its own nodes and
    // window.
    void connectAndDisconnectShow();
    void outsidePatchOfTypedNodeWithinPeriod();
    void outsidePatchOfAnnouncedNodeAtOnce();
    void nodeThatStopsAnsweringTurnsLightOff();
    void senderOfNoKnownNode();
    void refusedCertificateShowsAtOnce();
    void hungNodeDelaysNoConnect();
    void refreshAskedDuringConnectWaitsForItsEnd();
};

void tst_MainWindowLiveStatus::connectAndDisconnectShow()
{
    // Declared before the window, so it is destroyed after it and the nodes stay up for the
    // window's whole life.
    Simulator simulator(plant(2, false));
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    const SimNode *tx = simulator.nodes().at(0);
    const SimNode *rx = simulator.nodes().at(1);
    MainWindow window;
    MainWindowAccess access(window);
    // The plant does not announce itself, so the nodes are handed over as if discovery had found
    // them.
    access.mdnsDeviceFound(QStringLiteral("studio-1"), selfUrl(tx->address()));
    access.mdnsDeviceFound(QStringLiteral("studio-2"), selfUrl(rx->address()));
    QTRY_VERIFY(pick(access.txCombo(), tx->address(), QStringLiteral("Video 1")));
    QTRY_VERIFY(pick(access.rxCombo(), rx->address(), QStringLiteral("Video 1")));
    QTRY_COMPARE(statusLine(window, false)->fullText(), QStringLiteral("Not receiving"));

    // Created before the clicks and compared at the end, so a dialog from either the connect or
    // the disconnect fails the test.
    ModalCapture modals;
    access.connectButton()->click();
    QTRY_COMPARE(statusLine(window, false)->fullText(),
                 QStringLiteral("Receiving Video 1 from studio-1 (video, audio, data)"));
    QCOMPARE(statusLine(window, false)->toolTip(), statusLine(window, false)->fullText());
    QTRY_COMPARE(statusLine(window, true)->fullText(),
                 QStringLiteral("Sending (video, audio, data)"));
    QVERIFY(access.rxLight()->isOn());

    access.disconnectButton()->click();
    QTRY_COMPARE(statusLine(window, false)->fullText(), QStringLiteral("Not receiving"));
    QCOMPARE(modals.seen(), QList<ModalRecord>());
}

void tst_MainWindowLiveStatus::outsidePatchOfTypedNodeWithinPeriod()
{
    Simulator simulator(plant(2, false));
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    const SimNode *tx = simulator.nodes().at(0);
    const SimNode *rx = simulator.nodes().at(1);
    MainWindow window;
    MainWindowAccess access(window);
    // The typed receiver node announces nothing, so the periodic read has to bring the change; 500
    // ms fits several reads into QTRY's five seconds.
    refresher(window)->setPeriod(500);
    // Only the transmitter is made known by discovery. This lets the line name studio-1 instead of
    // showing a bare sender id, as in senderOfNoKnownNode().
    access.mdnsDeviceFound(QStringLiteral("studio-1"), selfUrl(tx->address()));
    PatchBench::typeAddress(access.rxCombo(), rx->address());
    // Seeing the idle text first proves that the receiver was read before the patch, so the later
    // text is a real change.
    QTRY_COMPARE(statusLine(window, false)->fullText(), QStringLiteral("Not receiving"));

    QVERIFY2(patchFromOutside(*tx, *rx, &error), qPrintable(error));
    QTRY_COMPARE(statusLine(window, false)->fullText(),
                 QStringLiteral("Receiving Video 1 from studio-1 (video)"));
}

// With the period far off, only the node's bumped ver_rcv can bring the change this soon.
void tst_MainWindowLiveStatus::outsidePatchOfAnnouncedNodeAtOnce()
{
    Simulator simulator(plant(2, true));
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    const SimNode *tx = simulator.nodes().at(0);
    const SimNode *rx = simulator.nodes().at(1);
    MainWindow window;
    MainWindowAccess access(window);
    refresher(window)->setPeriod(3600 * 1000);
    // The transmitter is tried first and the receiver only once that succeeded; repeating a pick
    // that already worked selects the same entry again.
    QTRY_VERIFY_WITH_TIMEOUT(
        pick(access.txCombo(), tx->address(), QStringLiteral("Video 1"))
            && pick(access.rxCombo(), rx->address(), QStringLiteral("Video 1")),
        discoveryTimeoutMs);
    QTRY_COMPARE(statusLine(window, false)->fullText(), QStringLiteral("Not receiving"));

    QVERIFY2(patchFromOutside(*tx, *rx, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(statusLine(window, false)->fullText(),
                              QStringLiteral("Receiving Video 1 from studio-1 (video)"), 2000);
}

void tst_MainWindowLiveStatus::nodeThatStopsAnsweringTurnsLightOff()
{
    // Held by pointer so that the node can be destroyed halfway through and a new one started in
    // its place.
    auto simulator = std::make_unique<Simulator>(plant(1, false));
    QString error;
    QVERIFY2(simulator->start(&error), qPrintable(error));
    // Port and address are copied now because the node goes with its simulator.
    const quint16 port = simulator->nodes().at(0)->port();
    const QString address = simulator->nodes().at(0)->address();
    MainWindow window;
    MainWindowAccess access(window);
    refresher(window)->setPeriod(300);
    PatchBench::typeAddress(access.rxCombo(), address);
    QTRY_COMPARE(statusLine(window, false)->fullText(), QStringLiteral("Not receiving"));
    QVERIFY(access.rxLight()->isOn());

    // With the simulator gone nothing listens on the port, so the next periodic read is refused at
    // once instead of waiting for an answer.
    simulator.reset();
    QTRY_VERIFY(!access.rxLight()->isOn());
    // No QTRY here: the text must already be there when the light goes out.
    QCOMPARE(statusLine(window, false)->fullText(),
             QStringLiteral("Node not answering: Connection refused"));

    // The same port makes the typed address valid again. Nothing tells the window, so the next
    // periodic read has to find the node.
    simulator = std::make_unique<Simulator>(plant(1, false, port));
    QVERIFY2(simulator->start(&error), qPrintable(error));
    QTRY_VERIFY(access.rxLight()->isOn());
    QCOMPARE(statusLine(window, false)->fullText(), QStringLiteral("Not receiving"));
}

void tst_MainWindowLiveStatus::senderOfNoKnownNode()
{
    Simulator simulator(plant(2, false));
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    const SimNode *tx = simulator.nodes().at(0);
    const SimNode *rx = simulator.nodes().at(1);
    // Patched before the window exists, so the window's first read already finds a receiver with
    // an active sender.
    QVERIFY2(patchFromOutside(*tx, *rx, &error), qPrintable(error));
    NmosClient client;
    NmosClient::SenderInfo sender;
    // The id is fetched for the expected text, since the line falls back to it when no known node
    // has the sender.
    QVERIFY(client.findSender(tx->address(), NmosClient::Video, sender, {}));

    // The transmitter node is neither listed nor typed.
    MainWindow window;
    MainWindowAccess access(window);
    PatchBench::typeAddress(access.rxCombo(), rx->address());
    QTRY_COMPARE(statusLine(window, false)->fullText(),
                 QStringLiteral("Receiving from an unknown sender %1").arg(sender.id));
}

// An https node whose certificate the plant does not vouch for: the check's failure is the
// row's line at once, not the next refresh's.
void tst_MainWindowLiveStatus::refusedCertificateShowsAtOnce()
{
    TestCertificates certificates;
    QVERIFY(certificates.make());
    FakeNode node;
    QVERIFY(certificates.serve(node, "node"));
    MainWindow window;
    MainWindowAccess access(window);
    // A minute is far longer than the test waits, so a periodic refresh cannot be what fills the
    // line.
    refresher(window)->setPeriod(60000);
    ReceiverConnection record;
    record.id = QStringLiteral("ec000000-0000-4000-8000-000000000002");
    record.label = QStringLiteral("Mon1");
    // The address keeps its https scheme, while the display text shows only host and port.
    record.address = "https://" + node.address();
    record.displayText = QStringLiteral("Secure Rx (%1-Mon1)").arg(node.address());
    access.deviceLists()->addReceivers({record});
    QTRY_COMPARE(access.rxCombo()->count(), 1);
    access.rxCombo()->setCurrentIndex(0);
    // The checks below use no QTRY: once the pending checks have finished, light and line must
    // already show the failure.
    access.settleChecks();

    QVERIFY(!access.rxLight()->isOn());
    QCOMPARE(statusLine(window, false)->fullText(),
             QStringLiteral("Node not answering: Certificate of 127.0.0.1 not accepted: The "
                            "issuer certificate of a locally looked up certificate could not be "
                            "found; No certificates could be verified"));
}

// The receiver row's device receives from a listed node that has hung; a connect between two
// other nodes goes ahead while that node's read waits, and background reads never take the
// nesting room of the workflow's blocking exchanges.
void tst_MainWindowLiveStatus::hungNodeDelaysNoConnect()
{
    FakeNode hung;
    const QString hungSender = QStringLiteral("5e000000-0000-4000-8000-0000000000aa");
    // The sender below points at this flow by id, and the flow's format is what marks it as video.
    hung.respondJson(
        "GET", "/x-nmos/node/v1.3/flows/",
        R"([{"id":"f0000000-0000-4000-8000-0000000000aa","format":"urn:x-nmos:format:video"}])");
    hung.respondJson(
        "GET", "/x-nmos/node/v1.3/senders/",
        QStringLiteral(
            R"([{"id":"%1","label":"Far Cam","device_id":"d","flow_id":"f0000000-0000-4000-8000-0000000000aa"}])")
            .arg(hungSender)
            .toUtf8());

    PatchBench bench;
    bench.access.mdnsDeviceFound(QStringLiteral("Far Studio"), selfUrl(hung.address()));
    // Changed on a copy, so the bench's own fixture still describes the unpatched receiver.
    NodeFixture patchedNode = bench.rxNode;
    patchedNode.setReceiving(QStringLiteral("Mon1"), hungSender);
    const QJsonArray receivers
        = patchedNode.document(bench.rx.address()).value("receivers").toArray();
    bench.start(QStringLiteral("Cam1"), QStringLiteral("Mon1"));
    // From here a read of the receiver node finds Mon1 fed by the hung node's sender, which leads
    // the window to read that node as well.
    bench.rx.respondJson("GET", "/x-nmos/node/v1.3/receivers/",
                         QJsonDocument(receivers).toJson(QJsonDocument::Compact));
    // The request is taken but gets no answer, so the read stays pending, unlike the refused
    // connection of a node that is gone.
    HttpResponse silence;
    silence.delivery = HttpResponse::Delivery::NeverAnswer;
    hung.respond("GET", "/x-nmos/node/v1.3/senders/", silence);
    // Cleared so that the wait below can only end on a request made after the node fell silent.
    hung.clearRequests();
    // A period this short makes background reads fall due while the connect is running.
    refresher(bench.window)->setPeriod(50);
    QTRY_VERIFY(!hung.requests().isEmpty());

    LogCapture log;
    ModalCapture modals;
    bench.access.connectButton()->click();

    // One patch each for the video, audio and data receivers. Compared without waiting, so the
    // connect must be complete when click() returns.
    QCOMPARE(bench.patches(bench.rx).size(), 3);
    QCOMPARE(modals.seen(), QList<ModalRecord>());
    // The hung read is still waiting for its answer.
    QVERIFY(!statusLine(bench.window, false)->fullText().contains("not answering"));
    QTRY_COMPARE(statusLine(bench.window, true)->fullText(),
                 QStringLiteral("Sending (video, audio, data)"));
    // The capture began just before the connect, so only warnings logged from then on count.
    for (const QString &message : log.messages(QtWarningMsg))
        QVERIFY2(!message.contains("Reentrant"), qPrintable(message));
}

// Refreshes asked for while a connect patches the nodes (as a bumped ver_rcv or the period
// would) read neither node between the patches; one read of each after the connect shows
// what it made.
void tst_MainWindowLiveStatus::refreshAskedDuringConnectWaitsForItsEnd()
{
    PatchBench bench;
    bench.start(QStringLiteral("Cam1"), QStringLiteral("Mon1"));
    bench.access.settleChecks();
    // Both rows must have settled before requests are recorded, or the reads of the start would
    // end up in the log.
    QTRY_COMPARE(statusLine(bench.window, false)->fullText(), QStringLiteral("Not receiving"));
    QTRY_COMPARE(statusLine(bench.window, true)->fullText(),
                 QStringLiteral("Sending (video, audio, data)"));

    // What the receiver node lists once its video receiver is patched.
    NodeFixture patchedNode = bench.rxNode;
    patchedNode.setReceiving(QStringLiteral("Mon1"), bench.txNode.id("senders", "Cam1"));
    const QJsonArray receivers
        = patchedNode.document(bench.rx.address()).value("receivers").toArray();
    const QByteArray patched = QJsonDocument(receivers).toJson(QJsonDocument::Compact);

    StatusRefresher *status = refresher(bench.window);
    QList<QByteArray> log; // both nodes' requests in the order they came
    // Runs for each request either node receives. A PATCH also switches the receiver list to its
    // patched form and asks for a refresh of both nodes, which places those calls in the middle of
    // the connect.
    const auto record = [&](const QByteArray &node, const HttpRequest &request) {
        log.append(node + ' ' + request.method + ' ' + request.path());
        if (request.method != "PATCH")
            return;
        bench.rx.respondJson("GET", "/x-nmos/node/v1.3/receivers/", patched);
        status->refreshNode(bench.tx.address());
        status->refreshNode(bench.rx.address());
    };
    connect(&bench.tx, &FakeNode::requestReceived, this,
            [&](const HttpRequest &request) { record("tx", request); });
    connect(&bench.rx, &FakeNode::requestReceived, this,
            [&](const HttpRequest &request) { record("rx", request); });

    ModalCapture modals;
    bench.access.connectButton()->click();
    QCOMPARE(modals.seen(), QList<ModalRecord>());
    // Only Mon1 is marked as receiving in the patched list, so the line says "(video)" although
    // three receivers were patched.
    QTRY_COMPARE(statusLine(bench.window, false)->fullText(),
                 QStringLiteral("Receiving Cam1 from Studio Tx (video)"));
    QTRY_COMPARE(statusLine(bench.window, true)->fullText(),
                 QStringLiteral("Sending (video, audio, data)"));

    const auto isPatch = [](const QByteArray &line) { return line.startsWith("rx PATCH "); };
    const auto first = std::find_if(log.cbegin(), log.cend(), isPatch);
    // base() of the reverse match points one past the last patch. For GET, PATCH, PATCH, PATCH,
    // GET, first is index 1 and last is index 4, so the range holds just the patches and what came
    // between them.
    const auto last = std::find_if(log.crbegin(), log.crend(), isPatch).base();
    // Has to come before the loop: without a patch, first would be the end and last the beginning,
    // and the loop would run out of the list.
    QCOMPARE(std::count_if(log.cbegin(), log.cend(), isPatch), 3);
    // Only Node API reads are barred between the patches; the connect may still make its other
    // requests.
    for (auto line = first; line != last; ++line)
        QVERIFY2(!line->contains(" GET /x-nmos/node/"), line->constData());
    const QList<QByteArray> after(last, log.cend());
    // Three patches asked for six refreshes, three of each node, yet each node is read just once
    // afterwards.
    QCOMPARE(after.count("rx GET /x-nmos/node/v1.3/receivers/"), 1);
    QCOMPARE(after.count("tx GET /x-nmos/node/v1.3/flows/"), 1);
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(tst_MainWindowLiveStatus)
#include "tst_mainwindowlivestatus.moc"
