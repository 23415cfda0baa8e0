/*
 * Checks what one press of the Connect button sends to the nodes and shows to the user. Each row
 * of connect_data() names the selections, a variant that bends the fixtures or the server replies,
 * and the expected outcome; connect() applies the variant, clicks once, then compares the recorded
 * PATCH requests, their sender ids and the message boxes. Rows use labels, which NodeFixture
 * translates into ids for the comparison. Preparation has a fixed order: trim the fixtures, start
 * the bench, override replies, clear the request logs, click.
 */
#include "app/mainwindow.h"

#include "support/modalcapture.h"
#include "support/patchbench.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

namespace {

// Gives method and target in the same form that connect() builds from a recorded request, so the
// two compare as bytes.
QByteArray receiverPatch(const NodeFixture &node, const QString &label)
{
    return "PATCH " + stagedPath("receivers", node.id("receivers", label));
}

} // namespace

class tst_ConnectWorkflow : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs the two by name and runs connect() once for each row.
    void connect_data();
    void connect();
};

void tst_ConnectWorkflow::connect_data()
{
    QTest::addColumn<QString>("txLabel"); // empty: the node's address typed
    QTest::addColumn<QString>("rxLabel");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QStringList>("expectedPatches"); // receiver labels, in order
    QTest::addColumn<QStringList>("expectedSenders"); // sender labels of those patches
    // "kind|text"; empty: no message. In the text {video}, {audio} and {data} stand for the error
    // texts of a PATCH to the video, audio and data receivers.
    QTest::addColumn<QString>("expectedMessage");

    // The lists run in parallel and in sending order, video, audio, data: "Mon Audio" is to
    // receive "Cam1 Audio 3-4".
    const QStringList all {"Mon1", "Mon Audio", "Mon Timecode"};
    const QStringList cam1 {"Cam1", "Cam1 Audio 3-4", "Cam1 Timecode"};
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
    // The first video flow's sender and the first video receiver; Camera 2 has no audio or
    // data, so the node's first audio and data senders stand in.
    QTest::newRow("typed_addresses")
        << ""
        << ""
        << "" << all << QStringList {"Cam2", "Cam1 Audio 1-2", "Cam1 Timecode"} << "";
    // A failed audio PATCH must not stop the data one, so all three are still expected.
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
        << "information|Patch failed on audio:\n{audio}\nPatch failed on ancillary:\nHTTP status "
           "301\n";
    // Video goes first and its failure ends the workflow: no audio or data PATCH may follow, and
    // the box is critical rather than informational.
    QTest::newRow("error_video_fails")
        << "Cam1"
        << "Mon1"
        << "video_400" << QStringList {"Mon1"} << QStringList {"Cam1"}
        << "critical|Patch failed on video:\n{video}";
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

    // A separate, untrimmed fixture, so ids can still be looked up for receivers that a variant
    // drops from bench.rxNode.
    const NodeFixture rxIds("receiver-node");
    PatchBench bench;
    if (variant == QLatin1String("video_only")) {
        bench.txNode.dropFormats({audioFormat, dataFormat});
        bench.rxNode.dropFormats({audioFormat, dataFormat});
    } else if (variant == QLatin1String("receiver_without_audio")) {
        bench.rxNode.dropFormats({audioFormat});
    }
    bench.start(txLabel, rxLabel);
    const QByteArray videoPath = stagedPath("receivers", rxIds.id("receivers", "Mon1"));
    const QByteArray audioPath = stagedPath("receivers", rxIds.id("receivers", "Mon Audio"));
    const QByteArray dataPath = stagedPath("receivers", rxIds.id("receivers", "Mon Timecode"));
    // Prefix and suffix tests let one name combine failures: "audio_500_data_301" makes audio
    // answer 500 and data 301.
    if (variant.startsWith(QLatin1String("audio_500")))
        bench.rx.respondJson("PATCH", audioPath, "{}", 500);
    if (variant.endsWith(QLatin1String("data_400")))
        bench.rx.respondJson("PATCH", dataPath, "{}", 400);
    if (variant.endsWith(QLatin1String("data_301")))
        bench.rx.respondJson("PATCH", dataPath, "{}", 301);
    if (variant == QLatin1String("video_400"))
        bench.rx.respondJson("PATCH", videoPath, "{}", 400);
    if (variant == QLatin1String("tx_typed_receiver_node"))
        PatchBench::typeAddress(bench.access.txCombo(), bench.rx.address());
    if (variant == QLatin1String("rx_typed_transmitter_node"))
        PatchBench::typeAddress(bench.access.rxCombo(), bench.tx.address());
    if (variant == QLatin1String("cam1_gone")) {
        // Rebuilds the transmitter's sender list without its first entry and serves that from now
        // on, so the row covers a selection that the node no longer lists.
        QJsonArray senders = bench.txNode.document(bench.tx.address()).value("senders").toArray();
        senders.removeFirst();
        bench.tx.respondJson("GET", "/x-nmos/node/v1.3/senders/",
                             QJsonDocument(senders).toJson(QJsonDocument::Compact));
    }
    // Requests made while the bench was set up must not count as results of the click.
    bench.tx.clearRequests();
    bench.rx.clearRequests();

    // Must exist before the click, because nothing waits afterwards: patches and boxes are
    // compared as soon as click() returns.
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
    // Comparing whole lists covers order and number too, so an extra or repeated PATCH fails the
    // row.
    QCOMPARE(patches, expectedLines);
    QCOMPARE(senders, expectedSenderIds);
    // A row that expects no PATCH may have the transmitter node typed as the receiver, so that
    // node must not have been patched either.
    if (expectedPatches.isEmpty())
        QCOMPARE(bench.patches(bench.tx), QList<QByteArray>());

    QList<ModalRecord> expectedModals;
    if (!expectedMessage.isEmpty()) {
        // Everything after the first bar is the text, the part before it the kind: "critical|Patch
        // failed on video:\n{video}" gives the kind "critical" and a text in which patchError()
        // supplies {video}.
        const QString text = expectedMessage.section('|', 1)
                                 .replace("{video}", bench.patchError(bench.rx, videoPath))
                                 .replace("{audio}", bench.patchError(bench.rx, audioPath))
                                 .replace("{data}", bench.patchError(bench.rx, dataPath));
        expectedModals.append(messageBox(expectedMessage.section('|', 0, 0), "Connect", text));
    }
    // An empty expectation still counts: a box that appears then fails the row.
    QCOMPARE(modals.seen(), expectedModals);
}

QTEST_MAIN(tst_ConnectWorkflow)
#include "tst_connectworkflow.moc"
