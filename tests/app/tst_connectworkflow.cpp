/*
 * Runs the connect command against fake HTTP nodes and judges it by the requests they logged and
 * the message boxes that came up. All tests but bulk() go through a PatchBench: they fill its two
 * boxes, alter answers or lists where needed, create a ModalCapture and click Connect. They read
 * the results right after click(), which counts on the click returning once the command has ended,
 * while timers and node answers still run inside it. bulk() calls ConnectWorkflow directly and
 * checks its PatchReport instead of a box.
 */
#include "app/mainwindow.h"

#include "app/connectworkflow.h"
#include "app/devicelists.h"
#include "app/endpointchoice.h"
#include "app/nodemerge.h"

#include "support/freeport.h"
#include "support/modalcapture.h"
#include "support/patchbench.h"
#include "support/schemacheck.h"
#include "widgets/elidedlabel.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Builds the same "PATCH <path>" form that connect() makes from logged requests, so that the two
// lists compare directly.
QByteArray receiverPatch(const NodeFixture &node, const QString &label)
{
    return "PATCH " + stagedPath("receivers", node.id("receivers", label));
}

// The video receiver PATCHes a node got, as "PATCH <path> <sender id>".
QStringList videoPatches(const FakeNode &node, const NodeFixture &rxIds)
{
    // The id comes from rxIds whichever node is asked: patchFollowsBoxText() looks for the same
    // receiver on two nodes. PATCHes to audio and data receivers are left out.
    const QByteArray videoPath = stagedPath("receivers", rxIds.id("receivers", "Mon1"));
    QStringList lines;
    for (const HttpRequest &request : node.requests()) {
        if (request.method == "PATCH" && request.target == videoPath)
            lines.append(
                QString::fromUtf8(request.target) + ' '
                + QJsonDocument::fromJson(request.body).object().value("sender_id").toString());
    }
    return lines;
}

QUrl selfUrl(const FakeNode &node)
{
    return QUrl(node.url(QByteArray(nodeApiPath) + "/self"));
}

} // namespace

class tst_ConnectWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void connect_data();
    // Has the name of QObject::connect and hides it inside this class, so signal connections here
    // are written QObject::connect in full.
    void connect();
    void patchFollowsBoxText_data();
    void patchFollowsBoxText();
    void secondClickWhileWaitingDoesNothing();
    void connectNotHeldByPendingMerges();
    void connectWhileLongListGoesIn();
    void failureCauses_data();
    void failureCauses();
    void bulk_data();
    void bulk();
};

void tst_ConnectWorkflow::connect_data()
{
    QTest::addColumn<QString>("txLabel"); // empty: the node's address typed
    QTest::addColumn<QString>("rxLabel");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QStringList>("expectedPatches"); // receiver labels, in order
    QTest::addColumn<QStringList>("expectedSenders"); // sender labels of those patches
    // "kind|text"; empty: no message. In the text {video}, {audio} and {data} stand for the error
    // texts of a PATCH to the video, audio and data receivers, {rx} for the receiver node's
    // address.
    QTest::addColumn<QString>("expectedMessage");

    // The two lists run in parallel, in the order video, audio, data: the patch at index 1 goes to
    // Mon Audio and carries the sender id of Cam1 Audio 1-2.
    const QStringList all {"Mon1", "Mon Audio", "Mon Timecode"};
    const QStringList cam1 {"Cam1", "Cam1 Audio 1-2", "Cam1 Timecode"};
    QTest::newRow("video_audio_data") << "Cam1"
                                      << "Mon1"
                                      << "" << all << cam1 << "";
    QTest::newRow("both_video_only")
        << "Cam1"
        << "Mon1"
        << "video_only" << QStringList {"Mon1"} << QStringList {"Cam1"} << "";
    QTest::newRow("receiver_without_audio")
        << "Cam1"
        << "Mon1"
        << "receiver_without_audio" << QStringList {"Mon1", "Mon Timecode"}
        << QStringList {"Cam1", "Cam1 Timecode"} << "";
    // The first video sender and the first video receiver by id, with their devices' audio
    // and data.
    QTest::newRow("typed_addresses")
        << ""
        << ""
        << "" << QStringList {"Mon1", "Mon Audio", "Mon Timecode"}
        << QStringList {"Cam1", "Cam1 Audio 1-2", "Cam1 Timecode"} << "";
    // The multiviewer's device has only a video receiver; the monitor wall's audio and data
    // receivers on the same node stay as they are.
    QTest::newRow("receiver_device_video_only")
        << "Cam1"
        << "MV In"
        << "" << QStringList {"MV In"} << QStringList {"Cam1"} << "";
    // The audio sender publishes its SDP only once activated: the read asked for ahead of
    // the patches finds nothing, the one after the activation does.
    QTest::newRow("audio_sdp_after_activation")
        << "Cam1"
        << "Mon1"
        << "audio_sdp_after_activation" << all << cam1 << "";
    // A failed audio or data PATCH does not stop the command: three patches still go out, and the
    // box is of the information kind with an entry per failure.
    QTest::newRow("error_audio_fails")
        << "Cam1"
        << "Mon1"
        << "audio_500" << all << cam1 << "information|Patch failed on audio:\n{audio}\n";
    QTest::newRow("error_audio_and_data_fail")
        << "Cam1"
        << "Mon1"
        << "audio_500_data_400" << all << cam1
        << "information|Patch failed on audio:\n{audio}\nPatch failed on ancillary:\n{data}\n";
    // A redirect raises no network error; its line must still say what failed rather than
    // be empty or repeat the audio line's text.
    QTest::newRow("error_audio_fails_data_redirected")
        << "Cam1"
        << "Mon1"
        << "audio_500_data_301" << all << cam1
        << "information|Patch failed on audio:\n{audio}\nPatch failed on ancillary:\n{rx}: HTTP "
           "status 301\n";
    // Video is different: when its PATCH fails, audio and data are not tried, so one patch is
    // expected and the box is critical. This text has no closing line break, unlike those for
    // audio and data.
    QTest::newRow("error_video_fails")
        << "Cam1"
        << "Mon1"
        << "video_400" << QStringList {"Mon1"} << QStringList {"Cam1"}
        << "critical|Patch failed on video:\n{video}";
    // With an empty label the bench starts with a typed address, which connect() then replaces by
    // that of the receiver node. The look-up there finds no video sender, and nothing may be
    // patched on either node.
    QTest::newRow("error_no_video_sender")
        << ""
        << "Mon1"
        << "tx_typed_receiver_node" << QStringList() << QStringList()
        << "warning|No video sender found on transmitter node.";
    QTest::newRow("error_no_video_receiver")
        << "Cam1"
        << ""
        << "rx_typed_transmitter_node" << QStringList() << QStringList()
        << "warning|No video receiver found on receiver node.";
    // The box still shows Cam1, since the sender leaves the node's list after the bench has
    // started.
    QTest::newRow("error_selected_sender_gone")
        << "Cam1"
        << "Mon1"
        << "cam1_gone" << QStringList() << QStringList()
        << "warning|No video sender found on transmitter node.";
}

void tst_ConnectWorkflow::connect()
{
    QFETCH(QString, txLabel);
    QFETCH(QString, rxLabel);
    QFETCH(QString, variant);
    QFETCH(QStringList, expectedPatches);
    QFETCH(QStringList, expectedSenders);
    QFETCH(QString, expectedMessage);

    // A second, whole copy of the fixture: dropFormats() below thins out bench.rxNode, while the
    // receiver paths are looked up here whatever the variant.
    const NodeFixture rxIds("receiver-node");
    PatchBench bench;
    if (variant == QLatin1String("video_only")) {
        bench.txNode.dropFormats({audioFormat, dataFormat});
        bench.rxNode.dropFormats({audioFormat, dataFormat});
    } else if (variant == QLatin1String("receiver_without_audio")) {
        bench.rxNode.dropFormats({audioFormat});
    }
    // Formats are dropped before the bench starts, so it starts with the thinned nodes. The
    // answers below are replaced after it, so the start meets ordinary answers and the command the
    // altered ones.
    bench.start(txLabel, rxLabel);
    const QByteArray videoPath = stagedPath("receivers", rxIds.id("receivers", "Mon1"));
    const QByteArray audioPath = stagedPath("receivers", rxIds.id("receivers", "Mon Audio"));
    const QByteArray dataPath = stagedPath("receivers", rxIds.id("receivers", "Mon Timecode"));
    // Variants are matched by their start and end so that one name can carry two failures:
    // "audio_500_data_301" makes audio answer 500 and data 301, "audio_500" changes audio alone.
    if (variant.startsWith(QLatin1String("audio_500")))
        bench.rx.respondJson("PATCH", audioPath, "{}", 500);
    if (variant.endsWith(QLatin1String("data_400")))
        bench.rx.respondJson("PATCH", dataPath, "{}", 400);
    if (variant.endsWith(QLatin1String("data_301")))
        bench.rx.respondJson("PATCH", dataPath, "{}", 301);
    if (variant == QLatin1String("audio_sdp_after_activation")) {
        const QString audio = bench.txNode.id("senders", "Cam1 Audio 1-2");
        bench.tx.respondInTurn(
            "GET", manifestPath(audio),
            {HttpResponse::json("{}", 404),
             HttpResponse::text(bench.txNode.sdp("Cam1 Audio 1-2"), 200, "application/sdp")});
    }
    if (variant == QLatin1String("video_400"))
        bench.rx.respondJson("PATCH", videoPath, "{}", 400);
    if (variant == QLatin1String("tx_typed_receiver_node"))
        PatchBench::typeAddress(bench.access.txCombo(), bench.rx.address());
    if (variant == QLatin1String("rx_typed_transmitter_node"))
        PatchBench::typeAddress(bench.access.rxCombo(), bench.tx.address());
    if (variant == QLatin1String("cam1_gone")) {
        QJsonArray senders = bench.txNode.document(bench.tx.address()).value("senders").toArray();
        // Counts on Cam1 standing first in the fixture's sender list.
        senders.removeFirst();
        bench.tx.respondJson("GET", "/x-nmos/node/v1.3/senders/",
                             QJsonDocument(senders).toJson(QJsonDocument::Compact));
    }
    // The start-up reads must go from the logs, or the check below that a list is read once per
    // command would count them too.
    bench.tx.clearRequests();
    bench.rx.clearRequests();

    // Must exist before the click, because message boxes come up while click() is running.
    ModalCapture modals;
    bench.access.connectButton()->click();

    QList<QByteArray> patches;
    QStringList senders;
    for (const HttpRequest &request : bench.rx.requests()) {
        if (request.method != "PATCH")
            continue;
        patches.append(request.method + ' ' + request.target);
        senders.append(
            QJsonDocument::fromJson(request.body).object().value("sender_id").toString());
    }
    QList<QByteArray> expectedLines;
    QStringList expectedSenderIds;
    for (const QString &label : expectedPatches)
        expectedLines.append(receiverPatch(rxIds, label));
    for (const QString &label : expectedSenders)
        expectedSenderIds.append(bench.txNode.id("senders", label));
    QCOMPARE(patches, expectedLines);
    QCOMPARE(senders, expectedSenderIds);
    // Rows that expect no patch are checked on the transmitter node as well, as two of them type a
    // node's address into the other node's box.
    if (expectedPatches.isEmpty())
        QCOMPARE(bench.patches(bench.tx), QList<QByteArray>());
    // One command reads each Node API list of a node once, however many look-ups it makes.
    for (const FakeNode *node : {&bench.tx, &bench.rx}) {
        QSet<QByteArray> listsRead;
        for (const HttpRequest &request : node->requests()) {
            if (request.method != "GET" || !request.target.startsWith(nodeApiPath))
                continue;
            QVERIFY2(!listsRead.contains(request.target), request.target.constData());
            listsRead.insert(request.target);
        }
    }

    QList<ModalRecord> expectedModals;
    if (!expectedMessage.isEmpty()) {
        // Splits at the first '|': a message that starts with "critical|Patch failed" gives the
        // kind "critical" and the rest as the text. Addresses and error texts are filled in here
        // because the bench does not exist yet in the data function.
        const QString text = expectedMessage.section('|', 1)
                                 .replace("{video}", bench.patchError(bench.rx, videoPath))
                                 .replace("{audio}", bench.patchError(bench.rx, audioPath))
                                 .replace("{data}", bench.patchError(bench.rx, dataPath))
                                 .replace("{rx}", bench.rx.address());
        expectedModals.append(messageBox(expectedMessage.section('|', 0, 0), "Connect", text));
    }
    QCOMPARE(modals.seen(), expectedModals);
}

void tst_ConnectWorkflow::patchFollowsBoxText_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<bool>("expectOther"); // the receiver box shows the other node

    QTest::newRow("typed_after_chosen_entry") << "type_over_entry" << true;
    QTest::newRow("manual_device_added_to_typed_boxes") << "manual_device" << false;
    QTest::newRow("discovered_node_while_typed") << "discovered_node" << false;
}

// Whatever the lists hold, the PATCH goes to the node whose address the receiver box shows,
// with the sender of the node the transmitter box shows.
void tst_ConnectWorkflow::patchFollowsBoxText()
{
    QFETCH(QString, sequence);
    QFETCH(bool, expectOther);

    const NodeFixture rxIds("receiver-node");
    PatchBench bench;
    FakeNode other;
    NodeFixture::transceiver().serve(other);
    if (sequence == QLatin1String("type_over_entry")) {
        bench.start("Cam1", "Mon1");
        QLineEdit *edit = bench.access.rxCombo()->lineEdit();
        // The typed address must replace the whole entry, not be added to it, and Tab leaves the
        // box so that the edit counts as finished.
        edit->selectAll();
        QTest::keyClicks(edit, other.address());
        QTest::keyClick(edit, Qt::Key_Tab);
    } else {
        // Empty lists: a combo box makes the first item added to an empty list current.
        bench.txNode.serve(bench.tx);
        bench.rxNode.serve(bench.rx);
        PatchBench::typeAddress(bench.access.txCombo(), bench.tx.address());
        PatchBench::typeAddress(bench.access.rxCombo(), bench.rx.address());
        // Both ways of learning of a node put its entries into the lists while the boxes hold
        // typed text. settleMerges() waits until they are in, so the click meets the filled lists.
        if (sequence == QLatin1String("manual_device"))
            bench.access.nodeMerge()->mergeManual({"127.0.0.1", other.port()});
        else
            bench.access.mdnsDeviceFound("Other", selfUrl(other));
        bench.access.settleMerges();
    }
    bench.access.settleChecks();
    // Read before the click: what the boxes show at that moment decides which node must get the
    // patch.
    const QString txShown = bench.access.txCombo()->currentText();
    const QString rxShown = bench.access.rxCombo()->currentText();
    other.clearRequests();

    ModalCapture modals;
    bench.access.connectButton()->click();

    // Either node's first video sender by id.
    const QString senderId = bench.txNode.id("senders", "Cam1");
    const QStringList expected {
        QString::fromUtf8(stagedPath("receivers", rxIds.id("receivers", "Mon1"))) + ' ' + senderId};
    // Checked from both sides: with expectOther the other node has the one video line and bench.rx
    // none, without it the reverse. A patch sent to both nodes would fail.
    QCOMPARE(videoPatches(expectOther ? other : bench.rx, rxIds), expected);
    QCOMPARE(videoPatches(expectOther ? bench.rx : other, rxIds), QStringList());
    QCOMPARE(bench.patches(other).isEmpty(), !expectOther);
    QVERIFY2(rxShown.contains(expectOther ? other.address() : bench.rx.address()),
             qPrintable(rxShown));
    QVERIFY2(txShown.contains(bench.tx.address()), qPrintable(txShown));
    QCOMPARE(modals.seen(), QList<ModalRecord>());
}

// A click while a connect waits for a slow node finds the buttons disabled: one patch
// sequence, and the buttons come back when it ends.
void tst_ConnectWorkflow::secondClickWhileWaitingDoesNothing()
{
    PatchBench bench;
    bench.start("Cam1", "Mon1");
    bench.rx.delayAnswers(300);
    QPushButton *connectButton = bench.access.connectButton();
    // Starts as true, so the test also fails when the timer has not fired by the time the click
    // returns.
    bool enabledDuringWait = true;
    // At 100 ms an answer delayed by 300 ms is still outstanding, so the lambda runs inside the
    // outer click(). Clicking a disabled button does nothing in Qt; were the buttons enabled, a
    // second command could start here.
    QTimer::singleShot(100, &bench.window, [&] {
        enabledDuringWait = connectButton->isEnabled() || bench.access.rxSdpButton()->isEnabled();
        connectButton->click();
        bench.access.disconnectButton()->click();
    });

    ModalCapture modals;
    connectButton->click();

    QVERIFY(!enabledDuringWait);
    // One sequence is three patches: video, audio and data. A second one would add to them.
    QCOMPARE(bench.patches(bench.rx).size(), 3);
    QVERIFY(modals.seen().size() <= 1);
    for (QPushButton *button : {connectButton, bench.access.disconnectButton(),
                                bench.access.txSdpButton(), bench.access.rxSdpButton()})
        QVERIFY(button->isEnabled());
}

void tst_ConnectWorkflow::failureCauses_data()
{
    QTest::addColumn<QString>("rxBox"); // typed into the receiver box; %1: the node's address
    QTest::addColumn<HttpResponse>("receiversAnswer"); // to GET .../receivers/
    QTest::addColumn<HttpResponse>("videoPatchAnswer");
    QTest::addColumn<QString>("expectedMessage"); // "kind|text"; %1: the receiver box's address

    // A default HttpResponse marks an answer to leave alone: failureCauses() compares the row's
    // answers with it and installs just those that differ.
    const HttpResponse fixture; // the fixture's own answer
    HttpResponse hung;
    hung.delivery = HttpResponse::Delivery::NeverAnswer;
    const HttpResponse errorBody = HttpResponse::json(
        R"({"code":500,"error":"Receiver store locked","debug":"commit timed out"})", 500);
    const QString notFound = QStringLiteral("warning|No video receiver found on receiver node.");

    // The word "refused" is not typed: failureCauses() swaps it for a loopback address with an
    // unused port, where no server listens.
    QTest::newRow("error_refused")
        << "refused" << fixture << fixture << notFound + "\n\n%1: Connection refused";
    QTest::newRow("error_timeout")
        << "%1" << hung << fixture << notFound + "\n\n%1: No answer from the node within 5 seconds";
    QTest::newRow("error_404") << "%1" << HttpResponse::text("", 404) << fixture
                               << notFound + "\n\n%1: HTTP status 404";
    // The text is built from the error body as status, then "error", then "debug" in brackets; the
    // row with a null "debug" below ends after "error".
    QTest::newRow("error_500_error_body")
        << "%1" << errorBody << fixture
        << notFound + "\n\n%1: HTTP status 500: Receiver store locked (commit timed out)";
    QTest::newRow("error_not_json") << "%1" << HttpResponse::text("<html/>") << fixture
                                    << notFound + "\n\n%1: Answer is not JSON";
    QTest::newRow("error_patch_400_error_body")
        << "%1" << fixture
        << HttpResponse::json(R"({"code":400,"error":"Bad SDP","debug":null})", 400)
        << "critical|Patch failed on video:\n%1: HTTP status 400: Bad SDP";
    // Has a path and a query after the port, so it must be turned down before a request goes out;
    // the '/' in it also tells failureCauses() to check for that.
    QTest::newRow("error_not_a_node_address") << "127.0.0.1:18090/steal?x=" << fixture << fixture
                                              << notFound
            + "\n\n\"127.0.0.1:18090/steal?x=\" is not a node address (host, host:port, IPv6 "
              "address or [IPv6]:port).";
}

void tst_ConnectWorkflow::failureCauses()
{
    QFETCH(QString, rxBox);
    QFETCH(HttpResponse, receiversAnswer);
    QFETCH(HttpResponse, videoPatchAnswer);
    QFETCH(QString, expectedMessage);

    const NodeFixture rxIds("receiver-node");
    PatchBench bench;
    bench.start("Cam1", "");
    const bool refused = rxBox == QLatin1String("refused");
    const QString address
        = refused ? QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort()) : bench.rx.address();
    PatchBench::typeAddress(bench.access.rxCombo(), refused ? address : rxBox.arg(address));
    bench.access.settleChecks();
    const HttpResponse fixture;
    // The hung answer differs from the default in its delivery alone, so body and status would not
    // tell them apart.
    if (receiversAnswer.body != fixture.body || receiversAnswer.status != fixture.status
        || receiversAnswer.delivery != fixture.delivery)
        bench.rx.respond("GET", QByteArray(nodeApiPath) + "/receivers/", receiversAnswer);
    if (videoPatchAnswer.status != fixture.status)
        bench.rx.respond("PATCH", stagedPath("receivers", rxIds.id("receivers", "Mon1")),
                         videoPatchAnswer);
    // The transmitter row's read after its check has been answered: what follows is the
    // command's.
    QTRY_VERIFY(!bench.window.findChild<ElidedLabel *>("txStatus")->fullText().isEmpty());
    bench.tx.clearRequests();
    bench.rx.clearRequests();

    ModalCapture modals;
    bench.access.connectButton()->click();

    const QString kind = expectedMessage.section('|', 0, 0);
    const QString text = expectedMessage.section('|', 1).replace("%1", address);
    QCOMPARE(modals.seen(), QList<ModalRecord>({messageBox(kind, "Connect", text)}));
    // Warnings come from look-ups that found nothing to patch, so neither node may get a PATCH;
    // the critical row does send one.
    if (kind == QLatin1String("warning"))
        QCOMPARE(bench.patches(bench.rx) + bench.patches(bench.tx), QList<QByteArray>());
    // Nothing is asked of either node; afterwards the transmitter row's status line reads
    // the transmitter node's lists.
    if (rxBox.contains('/')) {
        QCOMPARE(bench.rx.requests().size(), 0);
        QTRY_COMPARE(bench.tx.requests().size(), 2);
        QStringList paths;
        for (const HttpRequest &request : bench.tx.requests())
            paths.append(QString::fromUtf8(request.method + ' ' + request.path()));
        // The two reads may arrive in either order.
        paths.sort();
        QCOMPARE(paths,
                 QStringList({"GET /x-nmos/node/v1.3/flows/", "GET /x-nmos/node/v1.3/senders/"}));
    }
}

// Discovery reports many slow nodes just before the click: the connect's requests go out while
// their merges are still waiting for the nodes, not after them.
void tst_ConnectWorkflow::connectNotHeldByPendingMerges()
{
    // Four times what the queue runs at once, so that merges are left waiting in line when the
    // click comes.
    constexpr int reported = 4 * NodeListingQueue::maxRunning;
    PatchBench bench;
    bench.start("Cam1", "Mon1");
    FakeNode slow;
    NodeFixture("transmitter-node").serve(slow);
    slow.delayAnswers(300);
    QStringList order; // "merge" for each request of the slow nodes, "patch" for the connect's
    QObject::connect(&slow, &FakeNode::requestReceived, &slow,
                     [&order] { order.append(QStringLiteral("merge")); });
    QObject::connect(&bench.rx, &FakeNode::requestReceived, &bench.rx,
                     [&order](const HttpRequest &request) {
                         if (request.method == "PATCH")
                             order.append(QStringLiteral("patch"));
                     });
    // One fake node stands for all of them: the same address is reported under different names,
    // and each report is expected to cause its own requests.
    for (int i = 0; i < reported; ++i)
        bench.access.mdnsDeviceFound(QStringLiteral("Slow %1").arg(i), selfUrl(slow));

    ModalCapture modals;
    bench.access.connectButton()->click();

    QCOMPARE(order.count(QStringLiteral("patch")), 3);
    // Merges are still under way after the command has ended, so it did not wait for them to
    // finish.
    QVERIFY(!bench.access.nodeMerge()->isIdle());
    // Counts the merge requests logged before the last patch: in merge, patch, merge, patch the
    // last patch is at index 3 and 2 merges precede it. Fewer than the full number means the
    // command got in ahead of waiting merges.
    const int mergesBeforeLastPatch = order.mid(0, order.lastIndexOf("patch")).count("merge");
    QVERIFY2(mergesBeforeLastPatch < reported * NodeListing::requestsPerNode,
             qPrintable(order.join(' ')));
    bench.access.settleMerges();
    // In the end no merge request was dropped to let the connect through.
    QCOMPARE(order.count(QStringLiteral("merge")), reported * NodeListing::requestsPerNode);
}

// Another node's long list is still going into the transmitter box when Connect is pressed:
// the connect patches the entry the box shows, which it shows still when the list is in.
void tst_ConnectWorkflow::connectWhileLongListGoesIn()
{
    PatchBench bench;
    bench.start("Cam1", "Mon1");
    QComboBox *box = bench.access.txCombo();
    const QString shown = box->currentText();
    const int listed = box->count();
    QList<SenderConnection> records;
    // Three turns' worth of rows, so that one turn does not take them in; the isIdle() check below
    // confirms that work is still outstanding at the click.
    for (int i = 0; i < 3 * DeviceLists::rowsPerTurn; ++i) {
        // i = 7 gives the label "Cam 00007" and, being odd, a text that starts with "A"; i = 8
        // gives a text that starts with "z".
        const QString label = QStringLiteral("Cam %1").arg(i, 5, 10, QLatin1Char('0'));
        // Around the picked entry, so that rows go in above it and below it.
        const QString text = QStringLiteral("%1 (10.0.0.1:80-%2)").arg(i % 2 ? "A" : "z", label);
        records.append({QString::number(i), label, {}, QStringLiteral("10.0.0.1:80"), text});
    }
    bench.access.deviceLists()->addSenders(records);
    QVERIFY(!bench.access.nodeMerge()->isIdle());

    ModalCapture modals;
    bench.access.connectButton()->click();

    const QString videoPath
        = QString::fromUtf8(stagedPath("receivers", bench.rxNode.id("receivers", "Mon1")));
    QCOMPARE(videoPatches(bench.rx, bench.rxNode),
             QStringList {videoPath + ' ' + bench.txNode.id("senders", "Cam1")});
    QCOMPARE(modals.seen(), QList<ModalRecord>());
    bench.access.settleMerges();
    QCOMPARE(box->count(), listed + records.size());
    QCOMPARE(box->currentText(), shown);
    // Rows that go in above the picked entry shift its index, so the item at the current index is
    // compared too, not just the text in the edit field.
    QCOMPARE(box->itemText(box->currentIndex()), shown);
}

void tst_ConnectWorkflow::bulk_data()
{
    QTest::addColumn<QByteArray>("base"); // what the receiver's Connection API lists
    QTest::addColumn<int>("postStatus");
    QTest::addColumn<QStringList>("codes"); // the bulk answer's, video, audio, data
    QTest::addColumn<bool>("expectedPost");
    QTest::addColumn<QStringList>("expectedPatches"); // receiver labels
    QTest::addColumn<QString>("expectedMessage"); // "kind|text", {rx} the receiver node

    const QByteArray listed = R"(["bulk/","single/"])";
    const QStringList all {"Mon1", "Mon Audio", "Mon Timecode"};
    const QStringList fine {"200", "200", "200"};
    QTest::newRow("one_request") << listed << 200 << fine << true << QStringList() << "";
    QTest::newRow("error_audio_refused")
        << listed << 200 << QStringList {"200", "400", "200"} << true << QStringList()
        << "information|Patch failed on audio:\n{rx}: HTTP status 400: Refused\n";
    // The receivers share one request, so a video failure does not keep audio and data from being
    // asked: data's refusal gets its own line, and video's makes the report critical.
    QTest::newRow("error_video_and_data_refused")
        << listed << 200 << QStringList {"500", "200", "409"} << true << QStringList()
        << "critical|Patch failed on video:\n{rx}: HTTP status 500: Refused\n"
           "Patch failed on ancillary:\n{rx}: HTTP status 409: Refused\n";
    // When the POST itself fails, its status is reported for the three receivers and the codes in
    // the body do not count.
    QTest::newRow("error_whole_request")
        << listed << 500 << fine << true << QStringList()
        << "critical|Patch failed on video:\n{rx}: HTTP status 500\nPatch failed on audio:\n{rx}: "
           "HTTP status 500\nPatch failed on ancillary:\n{rx}: HTTP status 500\n";
    // These statuses are taken to mean that bulk requests are not to be had: the POST is followed
    // by one PATCH per receiver and there is no message. The 500 above counts as a failure and is
    // not retried that way.
    for (int status : {404, 405, 501})
        QTest::addRow("fallback_%d", status) << listed << status << fine << true << all << "";
    // Without "bulk/" in the list no POST is tried, even though the node would answer it with 200.
    QTest::newRow("not_listed") << QByteArray(R"(["single/"])") << 200 << fine << false << all
                                << "";
}

// A receiver device whose Connection API lists bulk/ is patched in one request, each
// receiver's answer its own line; without it, one PATCH each.
void tst_ConnectWorkflow::bulk()
{
    QFETCH(QByteArray, base);
    QFETCH(int, postStatus);
    QFETCH(QStringList, codes);
    QFETCH(bool, expectedPost);
    QFETCH(QStringList, expectedPatches);
    QFETCH(QString, expectedMessage);

    const NodeFixture txNode("transmitter-node");
    const NodeFixture rxNode("receiver-node");
    FakeNode tx;
    FakeNode rx;
    txNode.serve(tx);
    rxNode.serve(rx);
    // Replaces the base list that decides between one POST and single PATCHes.
    rx.respondJson("GET", QByteArray(connectionApiPath) + '/', base);
    const QStringList labels {"Mon1", "Mon Audio", "Mon Timecode"};
    QJsonArray answer;
    for (int i = 0; i < labels.size(); ++i) {
        QJsonObject entry {{"id", rxNode.id("receivers", labels.at(i))},
                           {"code", codes.at(i).toInt()}};
        // Refused receivers alone get an "error", which is where "Refused" in the expected
        // messages comes from.
        if (codes.at(i) != QLatin1String("200"))
            entry.insert("error", "Refused");
        answer.append(entry);
    }
    rx.respondJson("POST", QByteArray(connectionApiPath) + "/bulk/receivers",
                   QJsonDocument(answer).toJson(QJsonDocument::Compact), postStatus);
    NmosClient client;
    // Runs without a window: the result comes back as a report, so no ModalCapture is needed.
    const PatchReport report
        = ConnectWorkflow(client).run({tx.address(), txNode.id("senders", "Cam1"), {}},
                                      {rx.address(), rxNode.id("receivers", "Mon1"), {}});

    QList<QByteArray> posts;
    QList<QByteArray> patches;
    for (const HttpRequest &request : rx.requests()) {
        if (request.method == "POST") {
            posts.append(request.body);
            const QString errors
                = schemaErrors(request.body, is05Schema("bulk-receiver-post-schema.json"));
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            const QJsonArray items = QJsonDocument::fromJson(request.body).array();
            QCOMPARE(items.size(), labels.size());
            // The items must keep the order video, audio, data, as single PATCHes do.
            for (int i = 0; i < labels.size(); ++i)
                QCOMPARE(items.at(i)["id"].toString(), rxNode.id("receivers", labels.at(i)));
        } else if (request.method == "PATCH") {
            patches.append(request.target);
        }
    }
    // Fallback rows expect both the POST that was turned down and the PATCHes after it.
    QCOMPARE(posts.size(), expectedPost ? 1 : 0);
    QList<QByteArray> expectedLines;
    for (const QString &label : expectedPatches)
        expectedLines.append(stagedPath("receivers", rxNode.id("receivers", label)));
    QCOMPARE(patches, expectedLines);
    const QHash<QString, PatchReport::Kind> kinds {{"information", PatchReport::Information},
                                                   {"critical", PatchReport::Critical}};
    // An empty message has no kind, so the look-up falls back to Nothing, and section() gives an
    // empty text for the next check.
    QCOMPARE(report.kind, kinds.value(expectedMessage.section('|', 0, 0), PatchReport::Nothing));
    QCOMPARE(report.text, expectedMessage.section('|', 1).replace("{rx}", rx.address()));
}

QTEST_MAIN(tst_ConnectWorkflow)
#include "tst_connectworkflow.moc"
