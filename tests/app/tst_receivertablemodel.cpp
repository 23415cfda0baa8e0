/*
 * Checks the rows ReceiverTableModel builds from a PlantStore, and how they follow the store's
 * changes. Each test fills the store from the fixture, creates the model on it and then, where
 * updates matter, applies small deltas. These reach the model within apply(), so the tests compare
 * straight afterwards, without waiting. Signal spies show how a change was announced: as changed
 * data, or as rows inserted or removed, but not as a reset of the model.
 */
#include "app/receivertablemodel.h"

#include "app/plantstore.h"
#include "support/plantfixture.h"

#include <QSignalSpy>
#include <QtTest>

class tst_ReceiverTableModel : public QObject
{
    Q_OBJECT

private slots:
    void rowTexts_data();
    void rowTexts();
    void nodeNotAnswering();
    void sameAndEmptyLabelsOfOneDevice();
    void outsidePatchUpdatesRowAndSince();
    void rowsComeAndGo();
};

namespace {

// Stops short of Since, the last column, because its text depends on the time of the run. The five
// texts before it are fixed by the fixture.
QStringList rowOf(const ReceiverTableModel &model, const QString &id)
{
    QStringList texts;
    const int row = model.rowOf(id);
    for (int column = 0; column < ReceiverTableModel::Since; ++column)
        texts.append(model.text(row, column));
    return texts;
}

} // namespace

void tst_ReceiverTableModel::rowTexts_data()
{
    const PlantFixture plant;
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("texts");
    // The last text combines the sender's label with the label of the node it runs on, found
    // through the plant.
    QTest::newRow("receiving") << "Monitor A"
                               << QStringList {"Monitor A", "video", "rx-device", "studio-rx-1",
                                               "Video 1 @ studio-tx-1"};
    QTest::newRow("not_receiving")
        << "Monitor B"
        << QStringList {"Monitor B", "video", "rx-device", "studio-rx-1", "Not receiving"};
    // Monitor C's subscription names a sender the plant does not list, so its bare id is shown
    // instead of a label.
    QTest::newRow("unknown_sender")
        << "Monitor C"
        << QStringList {"Monitor C", "video", "rx-device", "studio-rx-1",
                        "Unknown sender 00000063-0000-4000-8000-000000000063"};
    QTest::newRow("audio") << "Speaker"
                           << QStringList {"Speaker", "audio", "rx-device", "studio-rx-1",
                                           "Not receiving"};
    // Tally shows this state in place of "Not receiving".
    QTest::newRow("not_controllable")
        << "Tally" << QStringList {"Tally", "video", "monitor", "studio-rx-1", "Not controllable"};
}

void tst_ReceiverTableModel::rowTexts()
{
    QFETCH(QString, label);
    QFETCH(QStringList, texts);
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const ReceiverTableModel model(&plant);
    // One row per receiver of the fixture, whatever its state; Tally, which cannot be controlled,
    // is among them.
    QCOMPARE(model.rowCount(), fixture.list(QStringLiteral("receivers")).size());
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.headerData(ReceiverTableModel::Since, Qt::Horizontal).toString(),
             QStringLiteral("Since"));
    QCOMPARE(rowOf(model, fixture.id(QStringLiteral("receivers"), label)), texts);
}

void tst_ReceiverTableModel::nodeNotAnswering()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const ReceiverTableModel model(&plant);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    PlantDelta down;
    // Starts from the node as the store knows it, so that the problem is the one thing that
    // differs when the store replaces it.
    down.nodes.append(plant.snapshot().nodes().value(
        fixture.id(QStringLiteral("nodes"), QStringLiteral("studio-rx-1"))));
    down.nodes.last().problem = QStringLiteral("Connection refused");
    plant.apply(down);
    // Several receivers are on this node, yet one signal has to cover their rows. A signal per row
    // would raise the count.
    QCOMPARE(changed.size(), 1);
    // Monitor A was receiving and Tally was not controllable: the node's problem takes the place
    // of either state.
    for (const QString label : {"Monitor A", "Tally"}) {
        QCOMPARE(model.text(model.rowOf(fixture.id(QStringLiteral("receivers"), label)),
                            ReceiverTableModel::Receiving),
                 QStringLiteral("Node not answering: Connection refused"));
    }
}

// The endpoint rules the lists follow: a second "Monitor A" of the device, come while the
// table is shown, brackets both rows with their ids' ends; an empty label is the id.
void tst_ReceiverTableModel::sameAndEmptyLabelsOfOneDevice()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const ReceiverTableModel model(&plant);
    const QString monitorA = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"));
    PlantDelta added;
    // Two copies of Monitor A, so device and format match and just the ids, and later one label,
    // set them apart.
    added.receivers = {plant.snapshot().receivers().value(monitorA),
                       plant.snapshot().receivers().value(monitorA)};
    added.receivers[0].id = QStringLiteral("000000aa-0000-4000-8000-0000000000aa");
    added.receivers[1].id = QStringLiteral("000000ab-0000-4000-8000-0000000000ab");
    added.receivers[1].label.clear();
    plant.apply(added);
    // The original's text has to change although the delta does not mention it, because its label
    // is no longer unique within the device. The last eight characters of the id tell it apart.
    QCOMPARE(model.text(model.rowOf(monitorA), 0),
             QStringLiteral("Monitor A [%1]").arg(monitorA.right(8)));
    QCOMPARE(model.text(model.rowOf(added.receivers[0].id), 0),
             QStringLiteral("Monitor A [000000aa]"));
    // The label is empty, so the whole id stands in for it, and being unique it needs no brackets.
    QCOMPARE(model.text(model.rowOf(added.receivers[1].id), 0), added.receivers[1].id);

    // Relabelled apart: the one it left is told by its label alone again.
    PlantDelta relabelled;
    // Known by its id, this record replaces the earlier one, so no row is added.
    relabelled.receivers = {added.receivers[0]};
    relabelled.receivers[0].label = QStringLiteral("Monitor Z");
    plant.apply(relabelled);
    // Again a row outside the delta: the brackets go once no other receiver of the device has the
    // same label.
    QCOMPARE(model.text(model.rowOf(monitorA), 0), QStringLiteral("Monitor A"));
    QCOMPARE(model.text(model.rowOf(added.receivers[0].id), 0), QStringLiteral("Monitor Z"));
}

void tst_ReceiverTableModel::outsidePatchUpdatesRowAndSince()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    ReceiverTableModel model(&plant);
    QDateTime clock = QDateTime::currentDateTime();
    // The lambda holds the variable by reference, so advancing clock later moves the model's time
    // too.
    model.setClock([&clock] { return clock; });
    const QString monitorB = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    const int row = model.rowOf(monitorB);
    // Stamped when the model was created; this is the text that the unaffected Monitor C is
    // compared with at the end.
    const QString before = model.text(row, ReceiverTableModel::Since);
    QVERIFY(!before.isEmpty());

    // Another controller patched Monitor B: a grain brings its new subscription.
    QJsonObject patched
        = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    patched.insert(QStringLiteral("subscription"),
                   QJsonObject {{"sender_id",
                                 fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))},
                                {"active", true}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Well over a second, so the new stamp reads differently in HH:mm:ss however fast the test
    // runs: 12:00:00 would become 12:01:15.
    clock = clock.addSecs(75);
    PlantDelta delta;
    delta.receivers.append(plantReceiverOf(patched));
    plant.apply(delta);
    QCOMPARE(changed.size(), 1);
    // The row is updated in place. If it moved, the checks below would read another receiver.
    QCOMPARE(model.rowOf(monitorB), row);
    QCOMPARE(model.text(row, ReceiverTableModel::Receiving),
             QStringLiteral("Video 1 @ studio-tx-1"));
    QCOMPARE(model.text(row, ReceiverTableModel::Since),
             clock.toString(QStringLiteral("HH:mm:ss")));
    QVERIFY(model.text(row, ReceiverTableModel::Since) != before);
    // The other rows keep their stamps.
    QCOMPARE(model.text(
                 model.rowOf(fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor C"))),
                 ReceiverTableModel::Since),
             before);

    // A repetition of what is known changes nothing, and stamps nothing.
    plant.apply(delta);
    // The count still includes the one signal from the first time this delta was applied.
    QCOMPARE(changed.size(), 1);
}

void tst_ReceiverTableModel::rowsComeAndGo()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const ReceiverTableModel model(&plant);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // A reset would make the attached views drop their selection, so the changes below have to
    // come as inserted and removed rows.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    const QString speaker = fixture.id(QStringLiteral("receivers"), QStringLiteral("Speaker"));
    const QString tally = fixture.id(QStringLiteral("receivers"), QStringLiteral("Tally"));
    PlantDelta delta;
    delta.removed.append({QueryResourceType::Receivers, speaker});
    delta.removed.append({QueryResourceType::Receivers, tally});
    plant.apply(delta);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.rowOf(speaker), -1);
    // Rows below a removed one move up. This checks that the lookup from id to row was brought up
    // to date with them and still agrees with idAt().
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.rowOf(model.idAt(row)), row);

    // A sender that goes leaves its receivers naming an unknown sender.
    PlantDelta senderGone;
    // Monitor A itself is untouched: its subscription still names Video 1, but the label can no
    // longer be looked up.
    senderGone.removed.append({QueryResourceType::Senders,
                               fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))});
    plant.apply(senderGone);
    QVERIFY(
        model
            .text(model.rowOf(fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"))),
                  ReceiverTableModel::Receiving)
            .startsWith(QLatin1String("Unknown sender ")));

    // Brings back both receivers and the sender, while the four rows still present have to stay.
    plant.apply(fixture.delta());
    QCOMPARE(model.rowCount(), 6);
    // Two receivers went in one delta; whether they leave as one run of rows or as two is left
    // open.
    QVERIFY(removed.size() >= 1);
    // The two returning receivers have to arrive as a single insertion.
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(reset.size(), 0);
}

QTEST_MAIN(tst_ReceiverTableModel)
#include "tst_receivertablemodel.moc"
