/*
 * Clicks the SDP buttons for the transmitter and the receiver against fake nodes and compares the
 * modal that opens with what the node fixtures hold. A data row describes the state of the nodes
 * and names either the senders whose SDPs should appear or one message, and expectedModals turns
 * that into the record ModalCapture should have seen. PATCH requests are compared too, because
 * showing a transmitter's SDP may activate a sender while showing a receiver's must not change the
 * receiver node. The last test goes without the window and asks SdpWorkflow for its note directly.
 */
#include "app/mainwindow.h"

#include "app/endpointchoice.h"
#include "app/sdpworkflow.h"
#include "nmos/nmosclient.h"

#include "support/freeport.h"
#include "support/modalcapture.h"
#include "support/patchbench.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace {

// The dialog shows plain text, in which CR LF line ends read as line feeds.
QString shown(const QByteArrayList &sdps)
{
    QString text;
    // Every SDP, the last one included, is followed by three line feeds, so the expected text ends
    // in blank lines.
    for (const QByteArray &sdp : sdps)
        text += QString::fromUtf8(sdp) + QLatin1String("\n\n\n");
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// What a button shows: the message "kind|title|text" when one is expected, else the SDP
// dialog titled "SDP • <title>" with the transmitter's SDPs of the labelled senders.
QList<ModalRecord> expectedModals(const QString &message, const QString &title,
                                  const NodeFixture &tx, const QStringList &sdpLabels)
{
    // For "warning|SDP|Failed to fetch SDP from sender." the sections are the kind "warning", the
    // title "SDP" and the text. The last section has no end index, so a bar inside the text would
    // survive.
    if (!message.isEmpty())
        return {messageBox(message.section('|', 0, 0), message.section('|', 1, 1),
                           message.section('|', 2))};
    QByteArrayList sdps;
    // The order of the labels is the order of the text, so a dialog showing the right SDPs in
    // another order fails.
    for (const QString &label : sdpLabels)
        sdps.append(tx.sdp(label));
    return {{QStringLiteral("SdpDialog"), QStringLiteral("SDP \u2022 ") + title, shown(sdps),
             QMessageBox::NoButton}};
}

HttpResponse notFound()
{
    return HttpResponse::json("{}", 404);
}

} // namespace

class tst_SdpWorkflows : public QObject
{
    Q_OBJECT

private slots:
    void showTxSdp_data();
    void showTxSdp();
    void showRxSdp_data();
    void showRxSdp();
    void rxNoteWhenStagedDiffers_data();
    void rxNoteWhenStagedDiffers();
};

void tst_SdpWorkflows::showTxSdp_data()
{
    QTest::addColumn<QString>("txLabel"); // empty: the node's address typed
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QStringList>("expectedSdps"); // labels of the senders shown, in order
    QTest::addColumn<QStringList>("expectedActivations"); // labels of the senders activated
    QTest::addColumn<QString>("expectedMessage"); // "kind|title|text"; empty: the dialog

    // Video first, then audio, then data: the order in which the dialog lists a device's senders.
    const QStringList cam1 {"Cam1", "Cam1 Audio 1-2", "Cam1 Timecode"};
    const QStringList none;
    QTest::newRow("video_audio_data") << "Cam1" << QString() << cam1 << none << QString();
    // The first video sender by id, with its device's audio and data.
    QTest::newRow("typed_address_first_by_id")
        << QString() << QString() << cam1 << none << QString();
    // The first read of the video manifest gets a 404, the sender is activated, and the second
    // read succeeds, so all three SDPs appear after a single PATCH.
    QTest::newRow("manifest_after_activation")
        << "Cam1"
        << "video_after_activation" << cam1 << QStringList {"Cam1"} << QString();
    // The audio manifest still fails after its activation. That SDP is left out without a message,
    // and video and data are shown.
    QTest::newRow("audio_manifest_fails")
        << "Cam1"
        << "audio_manifest_404" << QStringList {"Cam1", "Cam1 Timecode"}
        << QStringList {"Cam1 Audio 1-2"} << QString();
    // Without the video SDP nothing is shown, even though audio and data could be read: a warning
    // replaces the dialog.
    QTest::newRow("error_video_manifest_fails")
        << "Cam1"
        << "video_manifest_404" << none << QStringList {"Cam1"}
        << "warning|SDP|Failed to fetch SDP from sender.";
    // A sender without a manifest is treated like no sender at all, and no activation is tried.
    QTest::newRow("error_sender_without_manifest")
        << "Cam2 Clean" << QString() << none << none
        << "warning|No Sender|No sender found on transmitter node.";
    QTest::newRow("error_no_sender") << QString() << "tx_typed_receiver_node" << none << none
                                     << "warning|No Sender|No sender found on transmitter node.";
    // The placeholder {address} is filled in by the test, since the port is only chosen when the
    // row runs.
    QTest::newRow("error_refused") << QString() << "tx_refused" << none << none
                                   << "warning|No Sender|No sender found on transmitter "
                                      "node.\n\n{address}: Connection refused";
}

void tst_SdpWorkflows::showTxSdp()
{
    QFETCH(QString, txLabel);
    QFETCH(QString, variant);
    QFETCH(QStringList, expectedSdps);
    QFETCH(QStringList, expectedActivations);
    QFETCH(QString, expectedMessage);

    PatchBench bench;
    bench.start(txLabel, "Mon1");
    const NodeFixture &node = bench.txNode;
    const QByteArray cam1Manifest = manifestPath(node.id("senders", "Cam1"));
    // The two answers are handed out in turn, so it is the read following the activation that
    // finds the SDP.
    if (variant == QLatin1String("video_after_activation"))
        bench.tx.respondInTurn(
            "GET", cam1Manifest,
            {notFound(), HttpResponse::text(node.sdp("Cam1"), 200, "application/sdp")});
    else if (variant == QLatin1String("video_manifest_404"))
        bench.tx.respond("GET", cam1Manifest, notFound());
    else if (variant == QLatin1String("audio_manifest_404"))
        bench.tx.respond("GET", manifestPath(node.id("senders", "Cam1 Audio 1-2")), notFound());
    else if (variant == QLatin1String("tx_typed_receiver_node"))
        PatchBench::typeAddress(bench.access.txCombo(), bench.rx.address());
    // A port on which nothing listens, so connecting to it is refused at once. It is picked for
    // every row, but only tx_refused types it in.
    const QString refusedAddress = QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
    if (variant == QLatin1String("tx_refused"))
        PatchBench::typeAddress(bench.access.txCombo(), refusedAddress);
    // Forgets the traffic of setting up the window, so that what is compared below comes from the
    // click alone.
    bench.tx.clearRequests();

    // Has to exist before the click: the modal opens and is dismissed while click() runs, and the
    // records are read straight after it.
    ModalCapture modals;
    bench.access.txSdpButton()->click();

    // For rows that expect a message the list of SDPs is empty; value(0) then yields an empty
    // string where at(0) would assert, and the title built from it goes unused.
    QCOMPARE(modals.seen(),
             expectedModals(QString(expectedMessage).replace("{address}", refusedAddress),
                            "Sender " + expectedSdps.value(0), node, expectedSdps));
    QList<QByteArray> activations;
    for (const QString &label : expectedActivations)
        activations.append("PATCH " + stagedPath("senders", node.id("senders", label)));
    // Compares the whole list, so an extra activation, a missing one or a different order fails
    // the row.
    QCOMPARE(bench.patches(bench.tx), activations);
    QCOMPARE(bench.patches(bench.rx), QList<QByteArray>());
}

void tst_SdpWorkflows::showRxSdp_data()
{
    QTest::addColumn<QString>("rxLabel"); // empty: the node's address typed
    QTest::addColumn<QStringList>("active"); // receiver label=SDP sender label
    QTest::addColumn<QStringList>("expectedSdps"); // sender labels
    QTest::addColumn<QString>("expectedMessage"); // "kind|title|text"; empty: the dialog

    QTest::newRow("video_audio_data")
        << "Mon1"
        << QStringList {"Mon1=Cam1", "Mon Audio=Cam1 Audio 1-2", "Mon Timecode=Cam1 Timecode"}
        << QStringList {"Cam1", "Cam1 Audio 1-2", "Cam1 Timecode"} << "";
    // Only Mon3 is given something to run here, so the dialog holds the one video SDP.
    QTest::newRow("second_video_receiver")
        << "Mon3" << QStringList {"Mon3=Cam2"} << QStringList {"Cam2"} << "";
    // A receiver with nothing active is skipped, and the rest are shown without a message.
    QTest::newRow("audio_nothing_active")
        << "Mon1" << QStringList {"Mon1=Cam1", "Mon Timecode=Cam1 Timecode"}
        << QStringList {"Cam1", "Cam1 Timecode"} << "";
    // The video receiver decides: with nothing active on it, the running audio is not shown
    // either.
    QTest::newRow("error_video_nothing_active")
        << "Mon1" << QStringList {"Mon Audio=Cam1 Audio 1-2"} << QStringList()
        << "warning|SDP|Nothing is connected/Failed to fetch SDP.";
    QTest::newRow("error_no_video_receiver")
        << "" << QStringList() << QStringList()
        << "information|Info|No senders on the receiver node to display SDP from.";
}

void tst_SdpWorkflows::showRxSdp()
{
    QFETCH(QString, rxLabel);
    QFETCH(QStringList, active);
    QFETCH(QStringList, expectedSdps);
    QFETCH(QString, expectedMessage);

    PatchBench bench;
    // An empty label stands for a node without video receivers. They are dropped before start, so
    // the window never gets to see them.
    if (rxLabel.isEmpty())
        bench.rxNode.dropFormats({videoFormat});
    bench.start("Cam1", rxLabel);
    const NodeFixture &tx = bench.txNode;
    // "Mon Audio=Cam1 Audio 1-2" splits at the equals sign into the receiver "Mon Audio" and the
    // sender "Cam1 Audio 1-2".
    for (const QString &entry : active) {
        const QString receiver = entry.section('=', 0, 0);
        const QString sender = entry.section('=', 1);
        // The SDP is placed in the receiver's own /active answer, which is where the dialog's text
        // has to come from.
        bench.rx.respondJson(
            "GET", activePath("receivers", bench.rxNode.id("receivers", receiver)),
            stagedReceiver(tx.id("senders", sender), QString::fromUtf8(tx.sdp(sender))));
    }

    ModalCapture modals;
    bench.access.rxSdpButton()->click();

    QCOMPARE(modals.seen(),
             expectedModals(expectedMessage,
                            QStringLiteral("Sender %1 (from receiver node)").arg(rxLabel), tx,
                            expectedSdps));
    QCOMPARE(bench.patches(bench.rx), QList<QByteArray>());
}

void tst_SdpWorkflows::rxNoteWhenStagedDiffers_data()
{
    QTest::addColumn<QStringList>("staged"); // receiver label=sender label, as active otherwise
    QTest::addColumn<QString>("expectedNote");

    QTest::newRow("all_as_active") << QStringList() << QString();
    QTest::newRow("audio_staged_elsewhere")
        << QStringList {"Mon Audio=Cam1 Audio 3-4"}
        << "What the receivers run. Staged and not yet active: Mon Audio.";
    // The note names the receivers, not the senders staged on them, and leaves out Mon Audio
    // because its staged and active sender agree.
    QTest::newRow("video_and_data_staged_elsewhere")
        << QStringList {"Mon1=Cam2", "Mon Timecode=Cam1 Audio 3-4"}
        << "What the receivers run. Staged and not yet active: Mon1, Mon Timecode.";
}

// What a receiver runs is shown, and the operator learns when another controller staged
// something else that is not active yet.
void tst_SdpWorkflows::rxNoteWhenStagedDiffers()
{
    QFETCH(QStringList, staged);
    QFETCH(QString, expectedNote);

    const NodeFixture tx("transmitter-node");
    const NodeFixture rxNode("receiver-node");
    FakeNode rx;
    rxNode.serve(rx);
    const QList<QPair<QString, QString>> running {
        {"Mon1", "Cam1"}, {"Mon Audio", "Cam1 Audio 1-2"}, {"Mon Timecode", "Cam1 Timecode"}};
    // Staged and active start out with the same document, so any note must come from the overrides
    // that follow.
    for (const auto &[receiver, sender] : running) {
        const QByteArray document
            = stagedReceiver(tx.id("senders", sender), QString::fromUtf8(tx.sdp(sender)));
        rx.respondJson("GET", activePath("receivers", rxNode.id("receivers", receiver)), document);
        rx.respondJson("GET", stagedPath("receivers", rxNode.id("receivers", receiver)), document);
    }
    // Only /staged is answered anew; /active keeps the running sender, which creates the
    // difference to be reported.
    for (const QString &entry : staged) {
        const QString receiver = entry.section('=', 0, 0);
        const QString sender = entry.section('=', 1);
        rx.respondJson("GET", stagedPath("receivers", rxNode.id("receivers", receiver)),
                       stagedReceiver(tx.id("senders", sender), QString::fromUtf8(tx.sdp(sender))));
    }
    NmosClient client;
    // Only the video receiver's id is passed. The workflow finds the audio and data receivers that
    // go with it, as the expected notes name them.
    const SdpWorkflow::View view
        = SdpWorkflow(client).receiver({rx.address(), rxNode.id("receivers", "Mon1"), {}});
    // Without this check, a read that failed altogether could pass the row that expects an empty
    // note.
    QVERIFY(!view.sdp.isEmpty());
    QCOMPARE(view.note, expectedNote);
}

// The window needs a full widget application, which the guiless main does not create.
QTEST_MAIN(tst_SdpWorkflows)
#include "tst_sdpworkflows.moc"
