/*
 * Runs SalvoTake against a simulated plant and compares the route states it reports with what the
 * simulated receivers hold afterwards. Each test starts a SimPlant, derives a SalvoCheck from the
 * plant's snapshot, passes it to a take with or without an instant, and waits for the staged or
 * finished signal. The check describes the plant at the moment of the snapshot, so a change the
 * check should see is applied before it, and one that should surprise the take comes after it.
 */
#include "app/salvotake.h"

#include "connectionendpoint.h"
#include "simnode.h"
#include "simulator.h"
#include "support/simplant.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

// A salvo recalled against simulated nodes: a transmitter node whose senders the routes take,
// receiver nodes with and without the bulk interface, now or at one instant.

namespace {

// Reduces the routes to their distinct state texts in order of first appearance. Comparing the
// result with a one-element list therefore asserts that every route is in that state, and a take
// without routes fails the comparison too.
QStringList states(const SalvoTake &take)
{
    QStringList texts;
    for (const SalvoTake::Route &route : take.routes())
        texts.append(SalvoTake::stateText(route.state));
    texts.removeDuplicates();
    return texts;
}

} // namespace

class tst_SalvoTake : public QObject
{
    Q_OBJECT

private slots:
    void immediate_data();
    void immediate();
    void timedSwitchTogether_data();
    void timedSwitchTogether();
    void cancelBeforeTheInstant();
    void failedCheckIsNotSent();
    void deviceFailsMidTake();
    void slowSdpHoldsOnlyItsDevices();
};

void tst_SalvoTake::immediate_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<bool>("manifests");
    // Senders' SDPs: one read a sender, then one bulk request a receiver node; without bulk,
    // the refused bulk request and a PATCH a receiver.
    QTest::addColumn<int>("requests");
    // Three senders and two receiver nodes: 3 SDP reads and 2 bulk requests make 5.
    QTest::newRow("bulk") << true << true << 3 + 2;
    // Each node has three receivers, so it costs one refused bulk request and 3 PATCHes: 3 + 2 * 4
    // = 11.
    QTest::newRow("single") << false << true << 3 + 2 * (1 + 3);
    // Without manifests the SDPs must be had another way, still at one read a sender, so the total
    // stays 5.
    QTest::newRow("bulk_transportfile") << true << false << 3 + 2;
}

void tst_SalvoTake::immediate()
{
    QFETCH(bool, bulk);
    QFETCH(bool, manifests);
    QFETCH(int, requests);
    SimPlant sim;
    QVERIFY(sim.start(bulk));
    if (!manifests)
        sim.dropManifests();
    const Salvo salvo = sim.salvo();
    const SalvoCheck check = SalvoCheck::of(sim.plant.snapshot(), salvo);
    QCOMPARE(check.failureLines(), QStringList());
    QNetworkAccessManager manager;
    // No instant is given, so the routes activate as soon as they are sent.
    SalvoTake take(&manager, salvo.name, check, std::nullopt);
    // The spy has to be connected before start. Its wait only counts a signal emitted while it is
    // waiting, so the test also relies on the take finishing from the event loop and not inside
    // start.
    QSignalSpy finished(&take, &SalvoTake::finished);
    take.start();
    QVERIFY(finished.wait(10000));

    QCOMPARE(take.failureLines(), QStringList());
    QCOMPARE(states(take), QStringList {QStringLiteral("activated")});
    // Routes and simulated receivers share one order, so the index pairs each route with its
    // receiver.
    for (int index = 0; index < salvo.routes.size(); ++index) {
        const ConnectionEndpoint *receiver = sim.receivers().at(index);
        QCOMPARE(receiver->active()["sender_id"].toString(), salvo.routes.at(index).senderId);
        QVERIFY(receiver->active()
                    .value("transport_file")
                    .toObject()
                    .value("data")
                    .toString()
                    .startsWith("v=0"));
    }
    // Counted at both ends: the take's own figure and the requests the simulator answered must
    // agree, which shows up a request that was sent twice or never arrived.
    QCOMPARE(take.requestsSent(), requests);
    QCOMPARE(sim.requestsAnswered, requests);
}

void tst_SalvoTake::timedSwitchTogether_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::newRow("bulk") << true;
    QTest::newRow("single") << false;
}

void tst_SalvoTake::timedSwitchTogether()
{
    QFETCH(bool, bulk);
    SimPlant sim;
    QVERIFY(sim.start(bulk));
    const Salvo salvo = sim.salvo();
    QNetworkAccessManager manager;
    // Two seconds ahead leaves room to stage every route first; if staging took longer, the
    // instant would have passed before the checks below that nothing has switched yet.
    const TaiTime at = TaiTime::fromUtc(QDateTime::currentDateTimeUtc().addSecs(2));
    SalvoTake take(&manager, salvo.name, SalvoCheck::of(sim.plant.snapshot(), salvo), at);
    QSignalSpy staged(&take, &SalvoTake::staged);
    QSignalSpy finished(&take, &SalvoTake::finished);
    take.start();
    QVERIFY(staged.wait(5000));
    QCOMPARE(states(take), QStringList {QStringLiteral("staged")});
    // Cancelling is possible between staging and the instant, and no longer once the routes are
    // activated, as the last line of this test checks.
    QVERIFY(take.canCancel());
    for (const ConnectionEndpoint *receiver : sim.receivers())
        QVERIFY(receiver->active()["sender_id"].isNull());

    QVERIFY(finished.wait(10000));
    QCOMPARE(take.failureLines(), QStringList());
    QCOMPARE(states(take), QStringList {QStringLiteral("activated")});
    // Every receiver at the one instant, and each route shows what its /active read.
    for (const ConnectionEndpoint *receiver : sim.receivers())
        QCOMPARE(
            receiver->active().value("activation").toObject().value("activation_time").toString(),
            at.toString());
    // The detail combines the sender's label with the activation time, in the same text form that
    // activationText gives for the requested instant.
    for (const SalvoTake::Route &route : take.routes())
        QCOMPARE(route.detail,
                 QStringLiteral("/active: %1 since %2")
                     .arg(route.checked.route.senderLabel, SalvoTake::activationText(at)));
    QVERIFY(!take.canCancel());
}

void tst_SalvoTake::cancelBeforeTheInstant()
{
    SimPlant sim;
    QVERIFY(sim.start(true));
    const Salvo salvo = sim.salvo();
    QNetworkAccessManager manager;
    const TaiTime at = TaiTime::fromUtc(QDateTime::currentDateTimeUtc().addSecs(3));
    SalvoTake take(&manager, salvo.name, SalvoCheck::of(sim.plant.snapshot(), salvo), at);
    QSignalSpy staged(&take, &SalvoTake::staged);
    QSignalSpy finished(&take, &SalvoTake::finished);
    take.start();
    QVERIFY(staged.wait(5000));
    take.cancel();
    // Every route cancelled, so the take is over before its instant.
    QVERIFY(finished.wait(5000));
    QCOMPARE(states(take), QStringList {QStringLiteral("cancelled")});
    // Finishing before the instant shows that the cancellation ended the take, not the activation
    // time running out.
    QVERIFY(QDateTime::currentDateTimeUtc() < at.toUtc());
    // The instant lay 3 s ahead when it was computed, so 3.5 s from here is past it however
    // quickly the steps before ran.
    QTest::qWait(3500); // past the instant: nothing may have switched
    for (const ConnectionEndpoint *receiver : sim.receivers()) {
        QVERIFY(receiver->active()["sender_id"].isNull());
        // A null sender alone would also fit a receiver that was activated to nothing, so the
        // count must be zero as well.
        QCOMPARE(receiver->activationCount(), 0);
    }
}

void tst_SalvoTake::failedCheckIsNotSent()
{
    SimPlant sim;
    QVERIFY(sim.start(true));
    Salvo salvo = sim.salvo();
    // One receiver whose caps rule out its sender's flow, one no longer listed.
    PlantReceiver picky = sim.plant.snapshot().receivers().value(salvo.routes.at(0).receiverId);
    // The copy keeps its id, so applying it replaces the receiver's entry in the plant data, and
    // the snapshot taken below carries the new caps.
    picky.caps = QJsonObject {{"media_types", QJsonArray {"video/jxsv"}}};
    PlantDelta delta;
    delta.receivers.append(picky);
    sim.plant.apply(delta);
    salvo.routes.append({QStringLiteral("00000000-0000-4000-8000-00000000dead"),
                         QStringLiteral("Gone"), salvo.routes.at(0).senderId,
                         salvo.routes.at(0).senderLabel});
    const SalvoCheck check = SalvoCheck::of(sim.plant.snapshot(), salvo);
    // The first route fails on caps and the appended one on its unknown receiver; the others pass.
    QCOMPARE(check.failureCount(), 2);
    QVERIFY2(check.routes.at(0).failure.startsWith(QLatin1String("caps: ")),
             qPrintable(check.routes.at(0).failure));
    QCOMPARE(check.routes.last().failure, QStringLiteral("the receiver is not known"));

    QNetworkAccessManager manager;
    SalvoTake take(&manager, salvo.name, check, std::nullopt);
    QSignalSpy finished(&take, &SalvoTake::finished);
    take.start();
    QVERIFY(finished.wait(10000));
    // Routes that failed the check stay in the take and are reported as "not taken" with the
    // check's reason, in route order. For an unknown receiver the label comes from the salvo
    // itself.
    const QStringList failures = take.failureLines();
    QCOMPARE(failures.size(), 2);
    QVERIFY2(
        failures.at(0).startsWith(picky.label + QLatin1String(" (bulk1-1): not taken, caps: ")),
        qPrintable(failures.at(0)));
    QCOMPARE(failures.at(1),
             QStringLiteral("Gone (node not known): not taken, the receiver is not known"));
    // Nothing outside what passed is touched.
    const QList<ConnectionEndpoint *> receivers = sim.receivers();
    // The first receiver is left alone while the others, including those on its own node, are each
    // activated exactly once: a failed route does not hold back its neighbours.
    QCOMPARE(receivers.at(0)->activationCount(), 0);
    for (int index = 1; index < receivers.size(); ++index)
        QCOMPARE(receivers.at(index)->activationCount(), 1);
}

void tst_SalvoTake::deviceFailsMidTake()
{
    SimPlant sim;
    QVERIFY(sim.start(true));
    const Salvo salvo = sim.salvo();
    const SalvoCheck check = SalvoCheck::of(sim.plant.snapshot(), salvo);
    QCOMPARE(check.failureCount(), 0);
    // The second receiver node goes once the routes were checked.
    const SimNode *gone = sim.rxNodes().at(1);
    // Address and label are copied out here because the reset below destroys the node that the
    // pointer refers to.
    const QString goneAddress = gone->address();
    const QString goneLabel = gone->config().label;
    sim.rx.at(1).reset();

    QNetworkAccessManager manager;
    SalvoTake take(&manager, salvo.name, check, std::nullopt);
    QSignalSpy finished(&take, &SalvoTake::finished);
    take.start();
    QVERIFY(finished.wait(10000));
    const QStringList failures = take.failureLines();
    // One line for each of the three receivers on the lost node, every one naming the node's label
    // and address.
    QCOMPARE(failures.size(), 3);
    for (const QString &line : failures)
        QVERIFY2(line.contains(QStringLiteral(" (%1): %2: ").arg(goneLabel, goneAddress)),
                 qPrintable(line));
    // The node that is still there completes its share: losing one device does not stop the take
    // for another.
    for (const ConnectionEndpoint *receiver : SimPlant::receiversOf(*sim.rxNodes().at(0)))
        QCOMPARE(receiver->activationCount(), 1);
}

void tst_SalvoTake::slowSdpHoldsOnlyItsDevices()
{
    SimPlant sim;
    // The delay opens a window in which routes waiting for an SDP are still pending while routes
    // that need none can already finish.
    sim.txDelayMs = 400;
    QVERIFY(sim.start(true));
    // The first receiver node takes the slow transmitter's senders, the second goes off.
    Salvo salvo = sim.salvo();
    // Splits the route list: indexes below this belong to the first receiver node and keep their
    // senders, the rest belong to the second and are switched off.
    const int taking = SimPlant::receiversOf(*sim.rxNodes().at(0)).size();
    for (int index = taking; index < salvo.routes.size(); ++index) {
        salvo.routes[index].senderId.clear();
        salvo.routes[index].senderLabel.clear();
    }
    const SalvoCheck check = SalvoCheck::of(sim.plant.snapshot(), salvo);
    QCOMPARE(check.failureLines(), QStringList());
    QNetworkAccessManager manager;
    SalvoTake take(&manager, salvo.name, check, std::nullopt);
    QSignalSpy finished(&take, &SalvoTake::finished);
    // True when no route in the half-open range from..to is still Sending. A failed route counts
    // as settled too, which is why the states are compared with Activated separately below.
    const auto settled = [&take](int from, int to) {
        for (int index = from; index < to; ++index) {
            if (take.routes().at(index).state == SalvoTake::State::Sending)
                return false;
        }
        return true;
    };
    take.start();
    // Keeps the event loop running while it polls, so the network replies can arrive between
    // attempts.
    QTRY_VERIFY_WITH_TIMEOUT(settled(taking, salvo.routes.size()), 5000);
    // Switched off while the SDPs are still on their way.
    QVERIFY(!settled(0, 1));
    for (int index = taking; index < salvo.routes.size(); ++index) {
        QCOMPARE(take.routes().at(index).state, SalvoTake::State::Activated);
        QCOMPARE(sim.receivers().at(index)->activationCount(), 1);
    }
    // The first route was still pending above, so the finished signal is yet to come and this wait
    // can catch it.
    QVERIFY(finished.wait(10000));
    QCOMPARE(take.failureLines(), QStringList());
    QCOMPARE(states(take), QStringList {QStringLiteral("activated")});
    for (int index = 0; index < taking; ++index)
        QCOMPARE(sim.receivers().at(index)->active()["sender_id"].toString(),
                 salvo.routes.at(index).senderId);
}

QTEST_GUILESS_MAIN(tst_SalvoTake)
#include "tst_salvotake.moc"
