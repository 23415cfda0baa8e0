/*
 * Builds patch plans from a fixture plant and compares their fields; nothing is sent to a node.
 * plantOf() applies the fixture to a PlantSnapshot, and connect() or disconnect() turns that
 * snapshot and the selected ids into a plan. An unusable selection gives a problem text; otherwise
 * there is a route for each receiver, with the URL to stage at and, where one applies, a refusal
 * or a caps mismatch.
 */
#include "app/plantpatchplan.h"

#include "support/plantfixture.h"

#include <QtTest>

class tst_PlantPatchPlan : public QObject
{
    Q_OBJECT

private slots:
    void selectionProblems_data();
    void selectionProblems();
    void routes();
    void deviceWithoutControlsAtItsNode();
};

namespace {

PlantSnapshot plantOf(const PlantFixture &fixture)
{
    PlantSnapshot plant;
    plant.apply(fixture.delta());
    return plant;
}

} // namespace

void tst_PlantPatchPlan::selectionProblems_data()
{
    const PlantFixture fixture;
    // These ids come from one fixture and are looked up in another, built by the test itself, so a
    // fixture has to give a label the same id each time.
    const QString video = fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"));
    const QString audio = fixture.id(QStringLiteral("senders"), QStringLiteral("Audio 1"));
    const QString monitor = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"));
    QTest::addColumn<QStringList>("senders");
    QTest::addColumn<QStringList>("receivers");
    QTest::addColumn<QString>("problem");
    QTest::newRow("error_no_sender") << QStringList {} << QStringList {monitor}
                                     << "Select one sender and the receivers to patch it to.";
    QTest::newRow("error_two_senders") << QStringList {video, audio} << QStringList {monitor}
                                       << "Select one sender and the receivers to patch it to.";
    QTest::newRow("error_no_receiver")
        << QStringList {video} << QStringList {} << "Select the receivers to patch Video 1 to.";
    // An empty problem means that the selection can be patched.
    QTest::newRow("one_sender") << QStringList {video} << QStringList {monitor} << QString();
}

void tst_PlantPatchPlan::selectionProblems()
{
    QFETCH(QStringList, senders);
    QFETCH(QStringList, receivers);
    QFETCH(QString, problem);
    const PlantFixture fixture;
    QCOMPARE(PlantPatchPlan::connect(plantOf(fixture), senders, receivers).problem, problem);
}

void tst_PlantPatchPlan::routes()
{
    // The two nodes differ in host and port, so each URL below shows which node it was made from.
    const PlantFixture fixture(QStringLiteral("10.0.0.1:80"), QStringLiteral("10.0.0.2:8080"));
    // The routes come in the order of the ids, and the checks below go by index into this list.
    const QStringList labels {"Monitor A", "Small screen", "Speaker", "Tally"};
    QStringList ids;
    for (const QString &label : labels)
        ids.append(fixture.id(QStringLiteral("receivers"), label));
    const PlantPatchPlan plan = PlantPatchPlan::connect(
        plantOf(fixture), {fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))}, ids);
    QCOMPARE(plan.senderLabel, QStringLiteral("Video 1"));
    QCOMPARE(plan.manifestHref, QStringLiteral("http://10.0.0.1:80/sdp/video1.sdp"));
    QCOMPARE(plan.routes.size(), 4);
    QCOMPARE(plan.routes.at(0).stagedUrl,
             QUrl(QStringLiteral("http://10.0.0.2:8080/x-nmos/connection/v1.1/single/receivers/")
                  + ids.at(0) + QStringLiteral("/staged")));
    QCOMPARE(plan.routes.at(0).refusal, QString());
    QCOMPARE(plan.routes.at(0).capsMismatch, QString());
    // Both limits that are passed get named: the sender's 1920 by 1080 against the receiver's 1280
    // by 720.
    QCOMPARE(plan.routes.at(1).capsMismatch,
             QStringLiteral("frame_height 1080 above 720, frame_width 1920 above 1280"));
    QCOMPARE(plan.routes.at(2).refusal, QStringLiteral("it takes audio, not video"));
    QCOMPARE(plan.routes.at(3).refusal, QStringLiteral("The device names no Connection API"));

    const PlantPatchPlan off = PlantPatchPlan::disconnect(plantOf(fixture), ids);
    QCOMPARE(off.senderId, QString());
    QCOMPARE(off.routes.size(), 4);
    // Speaker, refused above for its format, is accepted here: with no sender there is no format
    // to compare. A device without a Connection API is refused either way.
    QCOMPARE(off.routes.at(2).refusal, QString());
    QCOMPARE(off.routes.at(3).refusal, QStringLiteral("The device names no Connection API"));
}

void tst_PlantPatchPlan::deviceWithoutControlsAtItsNode()
{
    PlantFixture fixture;
    QJsonArray devices = fixture.list(QStringLiteral("devices"));
    QJsonObject device = devices.at(1).toObject();
    // Guards the fixed index: a fixture in another order fails here, not with a puzzling URL
    // below.
    QCOMPARE(device.value(QLatin1String("label")).toString(), QStringLiteral("rx-device"));
    // With no controls the device gives no address of its own, so the plan has to build the URL
    // from its node.
    device.insert(QStringLiteral("controls"), QJsonArray());
    devices.replace(1, device);
    fixture.setList(QStringLiteral("devices"), devices);
    const QString monitor = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"));
    const PlantPatchPlan plan = PlantPatchPlan::disconnect(plantOf(fixture), {monitor});
    // The node's own address, from the registry's node record.
    QCOMPARE(plan.routes.at(0).stagedUrl,
             QUrl(QStringLiteral("http://127.0.0.1:18081/x-nmos/connection/v1.1/single/receivers/")
                  + monitor + QStringLiteral("/staged")));
}

QTEST_MAIN(tst_PlantPatchPlan)
#include "tst_plantpatchplan.moc"
