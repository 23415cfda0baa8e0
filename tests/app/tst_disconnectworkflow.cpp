/*
 * Runs DisconnectWorkflow against a fake receiver node and checks both of its results: the PATCH
 * requests that reached the node, in order and with master_enable false, and the PatchReport
 * handed back. Each data row combines a selected receiver or typed address with a change to the
 * node or its answers. A final test clicks the window's button to check that such a report ends up
 * in a message box.
 */
#include "app/disconnectworkflow.h"

#include "app/endpointchoice.h"
#include "nmos/nmosclient.h"
#include "support/freeport.h"
#include "support/modalcapture.h"
#include "support/patchbench.h"

#include <QComboBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QtTest>

class tst_DisconnectWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void disconnect_data();
    void disconnect();
    void windowShowsReport();
};

void tst_DisconnectWorkflow::disconnect_data()
{
    QTest::addColumn<QString>("rxLabel"); // empty: the node's address typed
    // Names a change to the node: receiver formats dropped, one PATCH answered with an error
    // status, or an address that refuses connections. Empty leaves the fixture as it is.
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QStringList>("expectedPatches"); // receiver labels, in order
    // "kind|text"; empty: no message. {video} and {audio} stand for the error texts of a PATCH
    // to the selected video receiver and to the audio receiver.
    QTest::addColumn<QString>("expectedMessage");

    // Mon3 is the node's second video receiver; Mon1 must stay on air.
    QTest::newRow("selected_receiver")
        << "Mon3"
        << "" << QStringList {"Mon3", "Mon Audio", "Mon Timecode"} << "";
    // Without a receiver id the workflow has to settle on the node's first video receiver, Mon1,
    // and then go on to the audio and data receivers.
    QTest::newRow("typed_address_first_video_receiver")
        << ""
        << "" << QStringList {"Mon1", "Mon Audio", "Mon Timecode"} << "";
    // Missing audio and data receivers are no error: nothing is sent for them and no message
    // appears.
    QTest::newRow("device_without_audio_or_data") << "MV In"
                                                  << "video_only" << QStringList {"MV In"} << "";
    // The multiviewer's device has only a video receiver; the monitor wall's stay on.
    QTest::newRow("device_video_only_beside_others") << "MV In"
                                                     << "" << QStringList {"MV In"} << "";
    QTest::newRow("error_refused")
        << ""
        << "refused" << QStringList()
        << "warning|No video receiver found on receiver node.\n\n{address}: Connection refused";
    // A failed audio PATCH does not stop the run: the timecode receiver is still switched off, and
    // the report is only informational.
    QTest::newRow("error_audio_500")
        << "Mon3"
        << "audio_500" << QStringList {"Mon3", "Mon Audio", "Mon Timecode"}
        << "information|Patch failed on audio:\n{audio}\n";
    // A redirect is not followed but reported as a failure, under the name "ancillary" for the
    // data receiver.
    QTest::newRow("error_data_redirected")
        << "Mon3"
        << "data_302" << QStringList {"Mon3", "Mon Audio", "Mon Timecode"}
        << "information|Patch failed on ancillary:\n{rx}: HTTP status 302\n";
    // A video failure ends the run, so audio and data are left alone and the report is critical.
    QTest::newRow("error_video_fails")
        << "Mon3"
        << "video_500" << QStringList {"Mon3"} << "critical|Patch failed on video:\n{video}";
    // The node answers here, so unlike the refused case no connection error follows the message.
    QTest::newRow("error_only_audio_receiver")
        << ""
        << "audio_only" << QStringList() << "warning|No video receiver found on receiver node.";
}

void tst_DisconnectWorkflow::disconnect()
{
    QFETCH(QString, rxLabel);
    QFETCH(QString, variant);
    QFETCH(QStringList, expectedPatches);
    QFETCH(QString, expectedMessage);

    // A second, unchanged fixture for looking up ids. Under audio_only rxNode loses Mon1, yet
    // videoPath still needs its id.
    const NodeFixture rxIds("receiver-node");
    NodeFixture rxNode("receiver-node");
    const auto path = [&](const QString &label) {
        return stagedPath("receivers", rxIds.id("receivers", label));
    };
    if (variant == QLatin1String("video_only"))
        rxNode.dropFormats({audioFormat, dataFormat});
    else if (variant == QLatin1String("audio_only"))
        rxNode.dropFormats({videoFormat, dataFormat});
    FakeNode rx;
    rxNode.serve(rx);
    const QByteArray videoPath = path(rxLabel.isEmpty() ? "Mon1" : rxLabel);
    if (variant == QLatin1String("audio_500"))
        rx.respondJson("PATCH", path("Mon Audio"), "{}", 500);
    else if (variant == QLatin1String("data_302"))
        rx.respondJson("PATCH", path("Mon Timecode"), "{}", 302);
    else if (variant == QLatin1String("video_500"))
        rx.respondJson("PATCH", videoPath, "{}", 500);
    const QString refusedAddress = QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
    // A listed entry, or an address typed into the box.
    EndpointChoice choice {rx.address(), {}, rx.address()};
    // A listed choice carries the receiver's id and leaves the last field, the typed text, empty.
    if (!rxLabel.isEmpty())
        choice = {rx.address(), rxIds.id("receivers", rxLabel), {}};
    if (variant == QLatin1String("refused"))
        choice = {refusedAddress, {}, refusedAddress};
    NmosClient client;

    const PatchReport report = DisconnectWorkflow(client).run(choice);

    QList<QByteArray> expectedLines;
    for (const QString &label : expectedPatches)
        expectedLines.append("PATCH " + path(label));
    // Gathered before the patchError calls below, which send PATCHes of their own to the same
    // fake.
    QList<QByteArray> patches;
    for (const HttpRequest &request : rx.requests()) {
        if (request.method != "PATCH")
            continue;
        patches.append("PATCH " + request.target);
        // Compares text, so the body must be compact JSON; a space after the colon would fail
        // here.
        QVERIFY2(request.body.contains(R"("master_enable":false)"), request.body.constData());
    }
    QCOMPARE(patches, expectedLines);

    const QHash<QString, PatchReport::Kind> kinds {{"information", PatchReport::Information},
                                                   {"warning", PatchReport::Warning},
                                                   {"critical", PatchReport::Critical}};
    // Left at its defaults when the row expects no message, so a silent run must return a default
    // report.
    PatchReport expected;
    if (!expectedMessage.isEmpty()) {
        QNetworkAccessManager manager;
        // Repeats the failing PATCH to obtain its error text instead of spelling it out. Both
        // targets are tried for every row with a message, even if the placeholder does not occur.
        const auto patchError = [&](const QByteArray &target) {
            QString error;
            NmosClient::blockingPatch(&manager, QUrl(rx.url(target)), {}, nullptr, &error);
            return rx.address() + QStringLiteral(": ") + error;
        };
        expected.kind = kinds.value(expectedMessage.section('|', 0, 0));
        // Takes everything after the first bar: "critical|Patch failed on video:\n{video}" gives
        // the kind "critical" and the rest as text.
        expected.text = expectedMessage.section('|', 1)
                            .replace("{video}", patchError(videoPath))
                            .replace("{audio}", patchError(path("Mon Audio")))
                            .replace("{address}", refusedAddress)
                            .replace("{rx}", rx.address());
    }
    QCOMPARE(report.kind, expected.kind);
    QCOMPARE(report.text, expected.text);
}

// The window shows the report in the box of its kind, titled after the command, and sends
// nothing to the transmitter node.
void tst_DisconnectWorkflow::windowShowsReport()
{
    PatchBench bench;
    bench.start("Cam1", "Mon3");
    bench.rx.respondJson("PATCH", stagedPath("receivers", bench.rxNode.id("receivers", "Mon3")),
                         "{}", 500);
    const QString error
        = bench.patchError(bench.rx, stagedPath("receivers", bench.rxNode.id("receivers", "Mon3")));

    // Must exist before the click, which runs the command synchronously and would otherwise stop
    // at the modal box.
    ModalCapture modals;
    bench.access.disconnectButton()->click();

    QCOMPARE(modals.seen(),
             QList<ModalRecord>(
                 {messageBox("critical", "Disconnect", "Patch failed on video:\n" + error)}));
    // Also relies on start() leaving no requests on record for the transmitter node.
    QVERIFY(bench.tx.requests().isEmpty());
}

QTEST_MAIN(tst_DisconnectWorkflow)
#include "tst_disconnectworkflow.moc"
