/*
 * Runs ReceiverStager against simulated nodes and checks both its own report and what the
 * receivers then hold. A run takes a list of devices through start(), or is fed with begin(),
 * add() and end(); it signals receiverDone along the way and finished at the end. Devices with the
 * bulk interface get one request, the others one PATCH per receiver after the bulk attempt is
 * refused. The tests cover immediate, scheduled and cancelled activations, an unreachable device,
 * the bound on concurrent devices, their order by rank, and an empty run.
 */
#include "nmos/receiverstager.h"

#include "connectionapi.h"
#include "connectionendpoint.h"
#include "nmos/connectionbase.h"
#include "nmos/stagedparams.h"
#include "nodemodel.h"
#include "simnode.h"
#include "simulator.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// Many receivers of several devices staged together: one bulk request a device where the
// device has the bulk interface, single PATCHes where it has not, immediate or at one instant.

namespace {

// Returns null if the simulator does not start, with the reason written as a warning; callers have
// to check before using the nodes.
std::unique_ptr<Simulator> startNodes(int nodes, bool bulk)
{
    SimOptions options;
    options.nodes = nodes;
    options.firstPort = 0;
    options.namePrefix = bulk ? QStringLiteral("bulk") : QStringLiteral("single");
    options.announce = false;
    options.connection.bulk = bulk;
    auto simulator = std::make_unique<Simulator>(options);
    QString error;
    if (!simulator->start(&error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return simulator;
}

QUrl connectionApiOf(const SimNode &node)
{
    return ConnectionBase::of(QString(), node.address(), nullptr);
}

// Every receiver of the node staged with these params.
ReceiverStager::Device deviceOf(const SimNode &node, const QJsonObject &params)
{
    // The entries start empty and the loop below adds one for each receiver, all with the same
    // params. The rank is left at its default, and waitingDevicesByRank() sets it afterwards.
    ReceiverStager::Device device {connectionApiOf(node), {}};
    for (const QString &id : node.model().ids(ResourceKind::Receiver))
        device.entries.append({id, params});
    return device;
}

// Gives the tests the device's own view of its receivers, so they need not rely on what the stager
// reports.
QList<ConnectionEndpoint *> receiversOf(const SimNode &node)
{
    QList<ConnectionEndpoint *> endpoints;
    for (const QString &id : node.model().ids(ResourceKind::Receiver))
        endpoints.append(node.connectionApi().endpoint(ResourceKind::Receiver, id));
    return endpoints;
}

// Two simulators side by side, one with the bulk interface and one without. The first node with
// bulk provides the sender and its SDP; the receivers under test are on the other nodes.
struct Plant
{
    std::unique_ptr<Simulator> withBulk;
    std::unique_ptr<Simulator> withoutBulk;
    QString senderId;
    QString sdp;

    // The order matters to the tests: positions 0 and 1 have the bulk interface, position 2 has
    // not.
    QList<SimNode *> receiverNodes() const
    {
        return {withBulk->nodes().at(1), withBulk->nodes().at(2), withoutBulk->nodes().at(0)};
    }
};

// Returns false if either simulator failed to start or the sender has no transport file, since the
// tests could not connect receivers without an SDP. Nodes are touched only after both pointers are
// checked.
bool startPlant(Plant &plant)
{
    plant.withBulk = startNodes(3, true);
    plant.withoutBulk = startNodes(1, false);
    if (!plant.withBulk || !plant.withoutBulk)
        return false;
    const SimNode *tx = plant.withBulk->nodes().at(0);
    plant.senderId = tx->model().ids(ResourceKind::Sender).first();
    plant.sdp = QString::fromUtf8(tx->connectionApi().transportFile(plant.senderId));
    return !plant.sdp.isEmpty();
}

// The requests each node answered, as "METHOD path".
QStringList requestsOf(const QSignalSpy &spy)
{
    QStringList requests;
    for (const QList<QVariant> &request : spy)
        requests.append(request.at(0).toString() + QLatin1Char(' ') + request.at(1).toString());
    return requests;
}

} // namespace

class tst_ReceiverStager : public QObject
{
    Q_OBJECT

private slots:
    void immediateBulkWhereOffered();
    void scheduledSwitchTogether();
    void cancelledBeforeTheInstant();
    void failingDeviceLeavesTheOthers();
    void concurrencyBound();
    void devicesAddedWhileRunning();
    void waitingDevicesByRank();
    void emptyRunFinishes();
};

void tst_ReceiverStager::immediateBulkWhereOffered()
{
    Plant plant;
    QVERIFY(startPlant(plant));
    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    const QJsonObject params
        = StagedParams::connect(plant.senderId, plant.sdp, StagedParams::immediateActivation());
    QList<ReceiverStager::Device> devices;
    // QSignalSpy is a QObject and cannot be copied, so the list holds shared pointers to the
    // spies.
    QList<std::shared_ptr<QSignalSpy>> requests;
    for (SimNode *node : plant.receiverNodes()) {
        devices.append(deviceOf(*node, params));
        // The spy is attached before start(), so it sees the stager's requests from the first one
        // on.
        requests.append(std::make_shared<QSignalSpy>(node, &SimNode::requestAnswered));
    }
    QSignalSpy done(&stager, &ReceiverStager::receiverDone);
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    stager.start(devices);
    QVERIFY(finished.wait(5000));

    QVERIFY2(stager.failures().isEmpty(), qPrintable(stager.failures().values().join('\n')));
    // Three devices with three receivers each, reported one by one even where a single bulk
    // request covered three.
    QCOMPARE(done.count(), 9);
    for (SimNode *node : plant.receiverNodes()) {
        for (ConnectionEndpoint *receiver : receiversOf(*node)) {
            QCOMPARE(receiver->active()["sender_id"].toString(), plant.senderId);
            QCOMPARE(receiver->active()["master_enable"].toBool(), true);
        }
    }
    // One request for each bulk device; the device without bulk refuses it, then gets one
    // PATCH per receiver.
    QCOMPARE(requestsOf(*requests.at(0)).filter("POST").size(), 1);
    QCOMPARE(requestsOf(*requests.at(0)).size(), 1);
    QCOMPARE(requestsOf(*requests.at(1)).size(), 1);
    QCOMPARE(requestsOf(*requests.at(2)).filter("PATCH").size(), 3);
    // One request for each of the two bulk devices, one refused bulk attempt at the third device
    // and three PATCHes there, which makes 6. The refused attempt counts as sent.
    QCOMPARE(stager.requestsSent(), 1 + 1 + 1 + 3);
}

void tst_ReceiverStager::scheduledSwitchTogether()
{
    Plant plant;
    QVERIFY(startPlant(plant));
    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    // Two seconds leave time to stage the receivers and to see them still inactive before the
    // instant arrives. A much shorter delay could let them switch before that check.
    const TaiTime at = TaiTime::fromUtc(QDateTime::currentDateTimeUtc().addSecs(2));
    const QJsonObject params
        = StagedParams::connect(plant.senderId, plant.sdp, StagedParams::scheduledActivation(at));
    QList<ReceiverStager::Device> devices;
    for (SimNode *node : plant.receiverNodes())
        devices.append(deviceOf(*node, params));
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    stager.start(devices);
    // Finished means that the requests were answered, not that the receivers have switched; the
    // checks below depend on this difference.
    QVERIFY(finished.wait(5000));
    QVERIFY(stager.failures().isEmpty());

    QList<ConnectionEndpoint *> receivers;
    for (SimNode *node : plant.receiverNodes())
        receivers += receiversOf(*node);
    // Staged, not yet running.
    for (ConnectionEndpoint *receiver : qAsConst(receivers))
        QVERIFY(receiver->active()["sender_id"].isNull());
    // Polls until each receiver has switched. Waiting up to 5 seconds covers what remains of the 2
    // seconds.
    for (ConnectionEndpoint *receiver : qAsConst(receivers))
        QTRY_COMPARE_WITH_TIMEOUT(receiver->active()["sender_id"].toString(), plant.senderId, 5000);
    // Every one of them at the one instant asked for.
    for (ConnectionEndpoint *receiver : qAsConst(receivers))
        QCOMPARE(receiver->active().value("activation")["activation_time"].toString(),
                 at.toString());
}

void tst_ReceiverStager::cancelledBeforeTheInstant()
{
    Plant plant;
    QVERIFY(startPlant(plant));
    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    const TaiTime at = TaiTime::fromUtc(QDateTime::currentDateTimeUtc().addMSecs(1500));
    QList<ReceiverStager::Device> scheduled;
    QList<ReceiverStager::Device> cancelled;
    // Both lists are prepared up front, so the cancelling run can start as soon as the scheduling
    // run has finished.
    for (SimNode *node : plant.receiverNodes()) {
        scheduled.append(deviceOf(*node,
                                  StagedParams::connect(plant.senderId, plant.sdp,
                                                        StagedParams::scheduledActivation(at))));
        cancelled.append(deviceOf(*node, StagedParams::cancelActivation()));
    }
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    stager.start(scheduled);
    QVERIFY(finished.wait(5000));
    // The same stager is used again once its first run has finished. The wait below needs a new
    // signal, so the finished signal of the first run does not satisfy it.
    stager.start(cancelled);
    QVERIFY(finished.wait(5000));
    QVERIFY2(stager.failures().isEmpty(), qPrintable(stager.failures().values().join('\n')));

    // The instant was set 1.5 seconds ahead before the first run began, so 2 more seconds after
    // the second run are sure to go past it.
    QTest::qWait(2000); // past the instant: nothing may have switched
    for (SimNode *node : plant.receiverNodes()) {
        for (ConnectionEndpoint *receiver : receiversOf(*node)) {
            QVERIFY(receiver->active()["sender_id"].isNull());
            // A count of 0 also rules out a receiver that switched and was then reset, which the
            // null sender id alone would not show.
            QCOMPARE(receiver->activationCount(), 0);
        }
    }
}

void tst_ReceiverStager::failingDeviceLeavesTheOthers()
{
    Plant plant;
    QVERIFY(startPlant(plant));
    // A port where nothing listens any more.
    QTcpServer closed;
    // Listening for a moment yields a port number that was free; once the socket is closed,
    // connections to it are refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 gone = closed.serverPort();
    closed.close();

    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    const QJsonObject params = StagedParams::disconnect(StagedParams::immediateActivation());
    const ReceiverStager::Device reachable = deviceOf(*plant.receiverNodes().at(0), params);
    ReceiverStager::Device unreachable = deviceOf(*plant.receiverNodes().at(1), params);
    // Only the port changes, so the entries still name real receivers and the failure comes from
    // the connection alone.
    unreachable.connectionApi.setPort(gone);
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    // The unreachable device goes first, so the reachable one must get its request in spite of the
    // trouble ahead of it.
    stager.start({unreachable, reachable});
    QVERIFY(finished.wait(10000));

    // One failed connection is recorded for each receiver of the device, under the receiver's id
    // and with the host and port in front of the message.
    QCOMPARE(stager.failures().size(), unreachable.entries.size());
    for (const BulkAnswer::Entry &entry : unreachable.entries) {
        const QString failure = stager.failures().value(entry.receiverId);
        QVERIFY2(failure.startsWith(QStringLiteral("127.0.0.1:%1: ").arg(gone)),
                 qPrintable(failure));
    }
    // Disconnecting with immediate activation counts as an activation too, so each reachable
    // receiver shows exactly one.
    for (ConnectionEndpoint *receiver : receiversOf(*plant.receiverNodes().at(0)))
        QCOMPARE(receiver->activationCount(), 1);
}

void tst_ReceiverStager::concurrencyBound()
{
    const std::unique_ptr<Simulator> simulator = startNodes(4, true);
    QVERIFY(simulator);
    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    stager.setConcurrency(2);
    QList<ReceiverStager::Device> devices;
    for (SimNode *node : simulator->nodes())
        devices.append(
            deviceOf(*node, StagedParams::disconnect(StagedParams::immediateActivation())));
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    stager.start(devices);
    // Two devices are asked at once; each further one once another has answered.
    QCOMPARE(stager.requestsSent(), 2);
    QVERIFY(finished.wait(5000));
    // One bulk request for each of the 4 devices: the bound delays requests but adds none.
    QCOMPARE(stager.requestsSent(), 4);
    QVERIFY(stager.failures().isEmpty());
}

// Feeds a run piece by piece. Between begin() and end() the run stays open even when no request is
// outstanding, so finished may come only after end().
void tst_ReceiverStager::devicesAddedWhileRunning()
{
    const std::unique_ptr<Simulator> simulator = startNodes(3, true);
    QVERIFY(simulator);
    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    stager.setConcurrency(1);
    const QJsonObject params = StagedParams::disconnect(StagedParams::immediateActivation());
    const QList<SimNode *> nodes = simulator->nodes();
    QSignalSpy done(&stager, &ReceiverStager::receiverDone);
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    stager.begin();
    stager.add(deviceOf(*nodes.at(0), params));
    stager.add(deviceOf(*nodes.at(1), params));
    // The second waits for the first; neither waits for the end of the input.
    QCOMPARE(stager.requestsSent(), 1);
    // Two devices with three receivers each give 6. The macro runs the event loop, which lets the
    // first answer arrive and free the place for the second device.
    QTRY_COMPARE(done.count(), 6);
    QCOMPARE(stager.requestsSent(), 2);
    // Nothing is waiting or under way at this point, but the run has not been closed, so it must
    // not finish by itself.
    QVERIFY(stager.isRunning());
    QVERIFY(finished.isEmpty());
    // One added once the others have answered is asked at once.
    stager.add(deviceOf(*nodes.at(2), params));
    QCOMPARE(stager.requestsSent(), 3);
    stager.end();
    QVERIFY(finished.wait(5000));
    // Finished is sent once for the whole run, not each time the queue runs empty.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(done.count(), 9);
    QVERIFY(stager.failures().isEmpty());
    for (SimNode *node : nodes) {
        for (ConnectionEndpoint *receiver : receiversOf(*node))
            QCOMPARE(receiver->activationCount(), 1);
    }
}

void tst_ReceiverStager::waitingDevicesByRank()
{
    const std::unique_ptr<Simulator> simulator = startNodes(4, true);
    QVERIFY(simulator);
    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    // With one device at a time the order of the answers is the order in which devices were taken
    // from the queue.
    stager.setConcurrency(1);
    const QJsonObject params = StagedParams::disconnect(StagedParams::immediateActivation());
    const QList<SimNode *> nodes = simulator->nodes();
    // Receiver ids lead back to the index of their node, because receiverDone names only the
    // receiver.
    QHash<QString, int> nodeOf;
    for (int node = 0; node < nodes.size(); ++node) {
        for (const QString &id : nodes.at(node)->model().ids(ResourceKind::Receiver))
            nodeOf.insert(id, node);
    }
    QList<int> answered;
    connect(&stager, &ReceiverStager::receiverDone, this, [&](const QString &receiverId) {
        const int node = nodeOf.value(receiverId);
        // Answers from the same node in a row are noted once, so three receivers give one entry.
        // If devices were mixed, a node would appear again and the comparison below would fail.
        if (answered.isEmpty() || answered.constLast() != node)
            answered.append(node);
    });
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    stager.begin();
    // The first is asked at once, whatever its rank; the others wait, lowest rank first and
    // in the order added within a rank.
    for (const auto &[node, rank] :
         {qMakePair(0, 9), qMakePair(1, 5), qMakePair(2, 1), qMakePair(3, 5)}) {
        ReceiverStager::Device device = deviceOf(*nodes.at(node), params);
        device.rank = rank;
        stager.add(device);
    }
    stager.end();
    QVERIFY(finished.wait(5000));
    // Node 0 goes first despite rank 9, since nothing was under way when it was added. Then comes
    // node 2 with rank 1, then nodes 1 and 3, which share rank 5 and keep the order they were
    // added in.
    QCOMPARE(answered, (QList<int> {0, 2, 1, 3}));
    QVERIFY(stager.failures().isEmpty());
}

void tst_ReceiverStager::emptyRunFinishes()
{
    QNetworkAccessManager manager;
    ReceiverStager stager(&manager);
    QSignalSpy finished(&stager, &ReceiverStager::finished);
    stager.begin();
    // The device has an address but no receivers, so there is nothing to send and the address is
    // not contacted.
    stager.add({QUrl(QStringLiteral("http://127.0.0.1:9/x-nmos/connection/v1.1/")), {}});
    stager.end();
    // From the event loop, as after requests.
    QVERIFY(finished.isEmpty());
    // wait() only sees signals sent after it is called. Had finished been sent from inside end(),
    // this would time out, and so would a caller that starts waiting after closing the run.
    QVERIFY(finished.wait(1000));
    QCOMPARE(stager.requestsSent(), 0);
    QVERIFY(!stager.isRunning());
}

// The stager and the simulator need an event loop but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_ReceiverStager)
#include "tst_receiverstager.moc"
