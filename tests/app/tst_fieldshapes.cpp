/*
 * Runs the connect, Show SDP and disconnect workflows against a pair of simulated nodes, once for
 * each device shape in a shared table. Every test calls start(), which builds a fresh simulator
 * for the current row and fills two EndpointChoice values, and then passes those choices to the
 * workflows. Results are taken both from what a workflow returns and from the receiver node's own
 * active state, so a clean report alone does not pass. Because no state carries over between
 * tests, showSdp and disconnect have to connect the pair first.
 */
#include "app/connectworkflow.h"
#include "app/disconnectworkflow.h"
#include "app/endpointchoice.h"
#include "app/sdpworkflow.h"
#include "connectionapi.h"
#include "connectionendpoint.h"
#include "nmos/devicecontrols.h"
#include "nmos/nmosclient.h"
#include "nodemodel.h"
#include "simnode.h"
#include "simulator.h"
#include "support/simplant.h"

#include <QSignalSpy>
#include <QtTest>

// Connect, Disconnect and both Show SDP against simulated nodes shaped as field devices are:
// the Connection API version, with and without /bulk, a server that redirects paths without
// their trailing slash, and a device that names no controls. Each row must pass as a whole.

namespace {

// The order matters: activeReceivers() and the sender list in connect() are both built by walking
// this array, so index i stands for the same format in each.
const NmosClient::FormatKind kinds[] = {NmosClient::Video, NmosClient::Audio, NmosClient::Data};

// What the lists hold for a node's first video sender or receiver: its id and, as the device's
// controls name it, its Connection API.
EndpointChoice choiceOf(NmosClient &client, const SimNode &node, bool sender, bool named)
{
    EndpointChoice choice;
    choice.nodeAddress = node.address();
    QString deviceId;
    const QString list = sender ? QStringLiteral("/senders/") : QStringLiteral("/receivers/");
    const QJsonArray resources = client.getJsonArray(
        QStringLiteral("http://%1/x-nmos/node/v1.3%2").arg(node.address(), list));
    // The look-up results are not tested here. A choice that ends up without a resourceId is
    // turned down by start().
    if (sender) {
        NmosClient::SenderInfo info;
        client.findSender(node.address(), NmosClient::Video, info, {});
        choice.resourceId = info.id;
    } else {
        NmosClient::ReceiverInfo info;
        client.findReceiver(node.address(), NmosClient::Video, info, {});
        choice.resourceId = info.id;
    }
    // Joins three lists by id: the chosen resource gives its device_id, that names the device, and
    // the device's controls give the Connection API address.
    for (const QJsonValue &resource : resources) {
        if (resource["id"].toString() == choice.resourceId)
            deviceId = resource["device_id"].toString();
    }
    const QJsonArray devices = client.getJsonArray(
        QStringLiteral("http://%1/x-nmos/node/v1.3/devices/").arg(node.address()));
    for (const QJsonValue &device : devices) {
        // Without named, connectionApi stays empty although the simulated node is started just the
        // same. That plays a device whose controls tell nothing, and leaves the workflows with the
        // node address alone.
        if (named && device["id"].toString() == deviceId) {
            const ConnectionControl control = connectionControlOf(device["controls"].toArray());
            choice.connectionApi = control.href.toString();
        }
    }
    return choice;
}

// The active state of the receiver node's first receiver of each format.
QList<QJsonObject> activeReceivers(const SimNode &rx)
{
    QList<QJsonObject> active;
    for (const NmosClient::FormatKind kind : kinds) {
        for (const QString &id : rx.model().ids(ResourceKind::Receiver)) {
            // Two different enums are compared by number, so the model and NmosClient must number
            // their formats alike. The break keeps the first receiver of a format; a format with
            // no receiver adds no entry, which the size check of 3 in connect() would show.
            if (int(rx.model().format(ResourceKind::Receiver, id)) == int(kind)) {
                active.append(rx.connectionApi().endpoint(ResourceKind::Receiver, id)->active());
                break;
            }
        }
    }
    return active;
}

// What one row needs while it runs. The node pointers come from the simulator held here, so they
// must not be used after the Run is gone.
struct Run
{
    std::unique_ptr<Simulator> simulator;
    SimNode *tx = nullptr;
    SimNode *rx = nullptr;
    EndpointChoice txChoice;
    EndpointChoice rxChoice;
};

} // namespace

class tst_FieldShapes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot's _data partner first, so each test runs once for every row of
    // shapes().
    void connect_data() { shapes(); }
    void connect();
    void showSdp_data() { shapes(); }
    void showSdp();
    void disconnect_data() { shapes(); }
    void disconnect();

private:
    static void shapes();
    // Starts the pair of this row's shape and reads the two choices.
    static bool start(Run &run, NmosClient &client);
};

// The columns are inputs and expectations at once. For example, v1_0_slash_redirects_no_bulk sets
// up a v1.0 node without bulk, and connect() then expects 0 bulk POSTs, 3 PATCHes and at least one
// 301.
void tst_FieldShapes::shapes()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<bool>("slashRedirects");
    QTest::addColumn<bool>("named"); // the device names its Connection API

    QTest::newRow("v1_1_bulk") << "v1.1" << true << false << true;
    QTest::newRow("v1_1_no_bulk") << "v1.1" << false << false << true;
    QTest::newRow("v1_0_bulk") << "v1.0" << true << false << true;
    QTest::newRow("v1_0_no_bulk") << "v1.0" << false << false << true;
    QTest::newRow("v1_1_slash_redirects") << "v1.1" << true << true << true;
    QTest::newRow("v1_0_slash_redirects_no_bulk") << "v1.0" << false << true << true;
    QTest::newRow("no_controls_node_address") << "v1.1" << true << false << false;
}

bool tst_FieldShapes::start(Run &run, NmosClient &client)
{
    // QFETCH looks a column up by name in the current row, so it works in this helper too. A
    // renamed column has to change here and in the tests that fetch it.
    QFETCH(QString, version);
    QFETCH(bool, bulk);
    QFETCH(bool, slashRedirects);
    QFETCH(bool, named);
    ConnectionShape shape;
    shape.version = version;
    shape.bulk = bulk;
    shape.slashRedirects = slashRedirects;
    SimOptions options = testNodes(2, QStringLiteral("field"));
    options.connection = shape;
    run.simulator = startedSimulator(options);
    if (!run.simulator)
        return false;
    // Both nodes are alike in shape; their position alone decides that the first sends and the
    // second receives.
    run.tx = run.simulator->nodes().at(0);
    run.rx = run.simulator->nodes().at(1);
    run.txChoice = choiceOf(client, *run.tx, true, named);
    run.rxChoice = choiceOf(client, *run.rx, false, named);
    return !run.txChoice.resourceId.isEmpty() && !run.rxChoice.resourceId.isEmpty();
}

void tst_FieldShapes::connect()
{
    QFETCH(bool, bulk);
    QFETCH(bool, slashRedirects);
    NmosClient client;
    Run run;
    QVERIFY(start(run, client));
    // The spies are attached after start(), so the list reads made while filling the choices are
    // not counted.
    QSignalSpy rxRequests(run.rx, &SimNode::requestAnswered);
    QSignalSpy txRequests(run.tx, &SimNode::requestAnswered);

    const PatchReport report = ConnectWorkflow(client).run(run.txChoice, run.rxChoice);
    // Nothing means that there is no problem to tell, not that nothing was done. What was done is
    // checked on the node below.
    QVERIFY2(report.kind == PatchReport::Nothing, qPrintable(report.text));

    QStringList senders;
    for (const NmosClient::FormatKind kind : kinds) {
        NmosClient::SenderInfo sender;
        QVERIFY(client.findSender(run.tx->address(), kind, sender, {}));
        senders.append(sender.id);
    }
    const QList<QJsonObject> active = activeReceivers(*run.rx);
    QCOMPARE(active.size(), 3);
    for (int i = 0; i < active.size(); ++i) {
        QCOMPARE(active.at(i)["sender_id"].toString(), senders.at(i));
        QCOMPARE(active.at(i)["master_enable"].toBool(), true);
    }
    int posts = 0;
    int patches = 0;
    // Each recorded signal holds the method, the path and the status, in that order. The
    // comparisons add 0 or 1 to the counters. Redirects pass the status test, being below 400.
    for (const QList<QVariant> &request : qAsConst(rxRequests)) {
        const QByteArray method = request.at(0).toByteArray();
        posts += method == "POST" && request.at(1).toByteArray().endsWith("/bulk/receivers");
        patches += method == "PATCH";
        QVERIFY2(request.at(2).toInt() < 400, request.at(1).toByteArray().constData());
    }
    // With bulk, one POST carries all three receivers; without it, each receiver gets its own
    // PATCH. Checking both counts also catches a connect that sends the two kinds of request
    // together.
    QCOMPARE(posts, bulk ? 1 : 0);
    QCOMPARE(patches, bulk ? 0 : 3);
    // The manifests are read through the redirect to their slashed paths.
    int redirects = 0;
    for (const QList<QVariant> &request : qAsConst(txRequests))
        redirects += request.at(2).toInt() == 301;
    // Works both ways: a redirecting node must have answered 301 at least once, and a node without
    // redirects not at all.
    QCOMPARE(redirects > 0, slashRedirects);
}

void tst_FieldShapes::showSdp()
{
    NmosClient client;
    Run run;
    QVERIFY(start(run, client));
    QCOMPARE(ConnectWorkflow(client).run(run.txChoice, run.rxChoice).kind, PatchReport::Nothing);

    const SdpWorkflow::View sent = SdpWorkflow(client).sender(run.txChoice);
    QVERIFY2(!sent.sdp.isEmpty(), qPrintable(sent.failure.text));
    // An SDP description opens with its v=0 line, so the count is the number of descriptions: one
    // for each format.
    QCOMPARE(sent.sdp.count(QLatin1String("v=0")), 3);
    const SdpWorkflow::View received = SdpWorkflow(client).receiver(run.rxChoice);
    QVERIFY2(!received.sdp.isEmpty(), qPrintable(received.failure.text));
    QCOMPARE(received.sdp.count(QLatin1String("v=0")), 3);
    QCOMPARE(received.note, QString());
    // What the receivers run is what the senders send.
    QStringList sentSdps = sent.sdp.split(QLatin1String("\n\n\n"), Qt::SkipEmptyParts);
    // Two blank lines part the descriptions. Comparing the split lists demands the same texts in
    // the same order, while empty pieces at either end do not count.
    QStringList receivedSdps = received.sdp.split(QLatin1String("\n\n\n"), Qt::SkipEmptyParts);
    QCOMPARE(receivedSdps, sentSdps);
}

void tst_FieldShapes::disconnect()
{
    NmosClient client;
    Run run;
    QVERIFY(start(run, client));
    QCOMPARE(ConnectWorkflow(client).run(run.txChoice, run.rxChoice).kind, PatchReport::Nothing);

    const PatchReport report = DisconnectWorkflow(client).run(run.rxChoice);
    QVERIFY2(report.kind == PatchReport::Nothing, qPrintable(report.text));
    // A disconnect has to do both: switch the receiver off and drop its sender. isNull() holds for
    // a JSON null but not for a missing key, so sender_id must still be present.
    for (const QJsonObject &active : activeReceivers(*run.rx)) {
        QCOMPARE(active["master_enable"].toBool(), false);
        QVERIFY(active["sender_id"].isNull());
    }
    const SdpWorkflow::View received = SdpWorkflow(client).receiver(run.rxChoice);
    QVERIFY(received.sdp.isEmpty());
    // With no active receiver the view carries no SDP, and the reason is given in failure instead.
    QCOMPARE(received.failure.text, QStringLiteral("Nothing is connected/Failed to fetch SDP."));
}

QTEST_MAIN(tst_FieldShapes)
#include "tst_fieldshapes.moc"
