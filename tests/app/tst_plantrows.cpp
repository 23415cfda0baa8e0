/*
 * Chains a PlantStore, a ReceiverTableModel on it and PlantRows on the model, then checks which
 * rows show and in what order. Deltas applied to the store reach the rows through the model, while
 * sort() and setFilterText() are asked of the rows. With a small plant the results are compared
 * straight after each call. Past rowsMadeAtOnce or rowsSortedAtOnce the work ends later, so those
 * tests wait on isLoading() and isSorting(). Each stage points to the one before it, so they are
 * built in that order and destroyed in reverse.
 */
#include "app/plantrows.h"

#include "app/plantstore.h"
#include "app/receivertablemodel.h"
#include "support/plantfixture.h"

#include <QtTest>

class tst_PlantRows : public QObject
{
    Q_OBJECT

private slots:
    void sortsAndFilters();
    void persistentIndexesFollowTheirIds();
    void manyRowsMergedIntoTheOrder();
    void largePlantMadeAndSortedOffTheWindowThread();
    void otherTextsMadeAfterTheRowsShow();
};

namespace {

// Reads the labels through the rows as shown, so one comparison covers filter, order and count.
QStringList labels(const PlantRows &rows)
{
    QStringList texts;
    for (int row = 0; row < rows.rowCount(); ++row)
        texts.append(rows.index(row, ReceiverTableModel::Receiver).data().toString());
    return texts;
}

// The id is "r" and the number, so a test can find the row again. The device is "d", which the
// test's plant has to hold.
PlantReceiver receiverNumbered(int number, const QString &label)
{
    return {QStringLiteral("r%1").arg(number),
            label,
            QStringLiteral("d"),
            QStringLiteral("urn:x-nmos:format:video"),
            QString(),
            false,
            {}};
}

} // namespace

void tst_PlantRows::sortsAndFilters()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    ReceiverTableModel model(&plant);
    PlantRows rows(&model);
    // Nothing has asked for a sort yet: the rows start in ascending order of label.
    QCOMPARE(
        labels(rows),
        QStringList({"Monitor A", "Monitor B", "Monitor C", "Small screen", "Speaker", "Tally"}));
    // "Video 1 @ studio-tx-1" sorts after texts such as "Not receiving" and "Not controllable", so
    // descending order brings it to the top.
    rows.sort(ReceiverTableModel::Receiving, Qt::DescendingOrder);
    QCOMPARE(rows.index(0, ReceiverTableModel::Receiving).data().toString(),
             QStringLiteral("Video 1 @ studio-tx-1"));
    rows.sort(ReceiverTableModel::Receiver, Qt::DescendingOrder);
    QCOMPARE(labels(rows).constFirst(), QStringLiteral("Tally"));

    // Narrowed key by key, then widened again.
    rows.setFilterText(QStringLiteral("s"));
    // "Tally" and the three Monitors have no "s" in their labels, so six rows here mean that the
    // filter looks in other columns too.
    QCOMPARE(
        labels(rows),
        QStringList({"Tally", "Speaker", "Small screen", "Monitor C", "Monitor B", "Monitor A"}));
    // Case is ignored: "sP" finds "Speaker".
    rows.setFilterText(QStringLiteral("sP"));
    QCOMPARE(labels(rows), QStringList({"Speaker"}));
    rows.setFilterText(QStringLiteral("s"));
    QCOMPARE(rows.rowCount(), 6);
    rows.setFilterText(QStringLiteral("nothing like it"));
    QCOMPARE(rows.rowCount(), 0);
    rows.setFilterText(QString());
    QCOMPARE(rows.rowCount(), 6);

    // A row that changes takes its place in the order and the filter.
    rows.setFilterText(QStringLiteral("studio-tx"));
    // The sender's node is named only in the Receiving text of Monitor A, the one row that passes.
    QCOMPARE(labels(rows), QStringList({"Monitor A"}));
    QJsonObject patched = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Speaker"));
    patched.insert(QStringLiteral("label"), QStringLiteral("Aardvark"));
    patched.insert(QStringLiteral("subscription"),
                   QJsonObject {{"sender_id",
                                 fixture.id(QStringLiteral("senders"), QStringLiteral("Audio 1"))},
                                {"active", true}});
    PlantDelta delta;
    delta.receivers.append(plantReceiverOf(patched));
    plant.apply(delta);
    // Speaker now receives from studio-tx-1 and so enters the filter under its new label. The
    // descending sort still holds, which puts "Aardvark" after "Monitor A".
    QCOMPARE(labels(rows), QStringList({"Monitor A", "Aardvark"}));
}

void tst_PlantRows::persistentIndexesFollowTheirIds()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    ReceiverTableModel model(&plant);
    PlantRows rows(&model);
    const QString tally = fixture.id(QStringLiteral("receivers"), QStringLiteral("Tally"));
    const QString speaker = fixture.id(QStringLiteral("receivers"), QStringLiteral("Speaker"));
    // Rows 5 and 4 are Tally and Speaker in the starting order. The columns differ so that a lost
    // column would show.
    const QPersistentModelIndex tallyRow = rows.index(5, 2);
    const QPersistentModelIndex speakerRow = rows.index(4, 0);
    QCOMPARE(tallyRow.data(PlantTableModel::IdRole).toString(), tally);

    rows.sort(ReceiverTableModel::Receiver, Qt::DescendingOrder);
    // Last of six in ascending order, Tally goes from row 5 to row 0.
    QCOMPARE(tallyRow.row(), 0);
    QCOMPARE(tallyRow.column(), 2);
    QCOMPARE(speakerRow.data(PlantTableModel::IdRole).toString(), speaker);

    PlantDelta gone;
    gone.removed.append({QueryResourceType::Receivers,
                         fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"))});
    plant.apply(gone);
    QCOMPARE(rows.rowCount(), 5);
    // Checked by id, not by row number: what counts is that each index still means the same
    // receiver after the removal.
    QCOMPARE(tallyRow.data(PlantTableModel::IdRole).toString(), tally);
    QCOMPARE(speakerRow.data(PlantTableModel::IdRole).toString(), speaker);

    rows.setFilterText(QStringLiteral("monitor "));
    // The filter drops Speaker, so its index has to turn invalid and not slide on to another
    // receiver.
    QVERIFY(!speakerRow.isValid());
}

void tst_PlantRows::manyRowsMergedIntoTheOrder()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    ReceiverTableModel model(&plant);
    PlantRows rows(&model);
    // Set before the rows are added, so that they have to pass the filter as well as find their
    // place.
    rows.setFilterText(QStringLiteral("rx-device"));
    PlantDelta more;
    const QString device = fixture.id(QStringLiteral("devices"), QStringLiteral("rx-device"));
    // The ids carry i as eight hex digits, 10 giving "0000000a", and so stay distinct. The labels
    // are padded to three digits so that text order is number order: "monitor 002" before "monitor
    // 010".
    for (int i = 0; i < 200; ++i)
        more.receivers.append(
            {QStringLiteral("%1-0000-4000-8000-00000000ffff").arg(i, 8, 16, QLatin1Char('0')),
             QStringLiteral("monitor %1").arg(i, 3, 10, QLatin1Char('0')),
             device,
             QStringLiteral("urn:x-nmos:format:video"),
             QString(),
             false,
             {}});
    // One delta brings all 200 rows, so they are merged into the order together.
    plant.apply(more);
    const QStringList shown = labels(rows);
    // The 200 new receivers and the five of the fixture's six that pass the filter.
    QCOMPARE(shown.size(), 205);
    // std::sort does not keep equal items in order, but no two labels here are equal with case
    // ignored, so there is just one right result.
    QStringList sorted = shown;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(shown, sorted);
    QCOMPARE(shown.at(0), QStringLiteral("monitor 000"));
    // Digits come before letters, so with case ignored "monitor 199" stands before "Monitor A".
    // Comparing by case would put the capital M first.
    QVERIFY(shown.indexOf(QStringLiteral("Monitor A"))
            > shown.indexOf(QStringLiteral("monitor 199")));
}

// A plant too large to make and sort on the window's thread: what changed meanwhile, and the
// sort and filter asked for meanwhile, are in the rows once shown.
void tst_PlantRows::largePlantMadeAndSortedOffTheWindowThread()
{
    // Over the larger of the two limits, so that neither the making nor the sorting is done at
    // once.
    const int count = std::max(PlantTableModel::rowsMadeAtOnce, PlantRows::rowsSortedAtOnce) + 100;
    PlantDelta delta;
    delta.nodes.append({QStringLiteral("n"), QStringLiteral("node"), QString()});
    delta.devices.append({QStringLiteral("d"), QStringLiteral("device"), QStringLiteral("n"), {}});
    for (int i = 0; i < count; ++i)
        delta.receivers.append(
            receiverNumbered(i, QStringLiteral("Rx %1").arg(i, 5, 10, QLatin1Char('0'))));
    PlantStore plant;
    plant.apply(delta);
    ReceiverTableModel model(&plant);
    PlantRows rows(&model);
    // The event loop has not turned since the model was built, so all that is asked for before the
    // wait below arrives while the rows are being made.
    QVERIFY(model.isLoading());
    QCOMPARE(rows.rowCount(), 0);
    // One removal, one new label and one added receiver, so each kind of change meets the load.
    PlantDelta change;
    change.removed.append({QueryResourceType::Receivers, QStringLiteral("r0")});
    change.receivers.append(receiverNumbered(1, QStringLiteral("Zulu")));
    change.receivers.append(receiverNumbered(count, QStringLiteral("Rx new")));
    plant.apply(change);
    rows.sort(ReceiverTableModel::Receiver, Qt::DescendingOrder);
    rows.setFilterText(QStringLiteral("rX 0"));

    QTRY_VERIFY(!model.isLoading() && !rows.isSorting());
    // One receiver went and one came, so the count is as before.
    QCOMPARE(model.rowCount(), count);
    QCOMPARE(model.rowOf(QStringLiteral("r0")), -1);
    QCOMPARE(model.text(model.rowOf(QStringLiteral("r1")), ReceiverTableModel::Receiver),
             QStringLiteral("Zulu"));
    // Left out are r1, now "Zulu", and "Rx new"; r0 is gone. This holds while count is at most
    // 10000: up to 9999 a padded number starts with 0, as in "Rx 00002", and so matches "rX 0".
    QCOMPARE(rows.rowCount(), count - 2);
    const QStringList shown = labels(rows);
    QCOMPARE(shown.constFirst(), QStringLiteral("Rx %1").arg(count - 1, 5, 10, QLatin1Char('0')));
    QCOMPARE(shown.constLast(), QStringLiteral("Rx 00002"));
    rows.setFilterText(QStringLiteral("zulu"));
    QCOMPARE(labels(rows), QStringList {"Zulu"});
}

// A large plant's rows show by their first column while their other texts are made: those
// texts are had meanwhile, and a filter and another column's sort asked for then are in the
// rows once every text is made.
void tst_PlantRows::otherTextsMadeAfterTheRowsShow()
{
    // Few enough receivers to be sorted at once, among senders enough to be made off the
    // window's thread: the rows are sorted by their first column before their other texts
    // can be made.
    const int count = 200;
    PlantDelta delta;
    delta.nodes.append({QStringLiteral("n"), QStringLiteral("node"), QString()});
    delta.devices.append({QStringLiteral("d"), QStringLiteral("device"), QStringLiteral("n"), {}});
    delta.devices.append(
        {QStringLiteral("e"), QStringLiteral("edit bay"), QStringLiteral("n"), {}});
    // These senders alone come up to the limit, and the receivers take the plant past it.
    for (int i = 0; i < PlantTableModel::rowsMadeAtOnce; ++i)
        delta.senders.append({QStringLiteral("s%1").arg(i), QStringLiteral("Tx"),
                              QStringLiteral("d"), QString(), QString(), false});
    for (int i = 0; i < count; ++i) {
        PlantReceiver receiver = receiverNumbered(i, QStringLiteral("Rx %1").arg(i));
        // Receivers r0, r10, r20 and so on go to the edit bay, 20 of the 200.
        if (i % 10 == 0)
            receiver.deviceId = QStringLiteral("e");
        delta.receivers.append(receiver);
    }
    PlantStore plant;
    plant.apply(delta);
    ReceiverTableModel model(&plant);
    PlantRows rows(&model);
    // Both are set by the handler below. Their starting values fail the checks, so a reset that
    // never comes cannot go unnoticed.
    bool firstColumnOnly = false;
    QString deviceMeanwhile;
    // The moment the rows come by their first column, before their other texts can be made.
    connect(&model, &QAbstractItemModel::modelReset, this, [&] {
        // Read inside the handler, since hasAllTexts() is true by the time the wait below ends.
        firstColumnOnly = !model.hasAllTexts();
        // r10 is an edit bay receiver; its device text is asked for before the other texts are
        // made and has to be right already.
        const QModelIndex device
            = model.index(model.rowOf(QStringLiteral("r10")), ReceiverTableModel::Device);
        deviceMeanwhile = device.data().toString();
        // In capitals, so the match with "edit bay" also depends on case being ignored.
        rows.setFilterText(QStringLiteral("EDIT"));
        rows.sort(ReceiverTableModel::Device, Qt::DescendingOrder);
    });

    // All three are waited for, as the rows can still be sorting by the device texts after those
    // are made.
    QTRY_VERIFY(model.hasAllTexts() && !model.isLoading() && !rows.isSorting());
    QVERIFY(firstColumnOnly);
    QCOMPARE(deviceMeanwhile, QStringLiteral("edit bay"));
    QCOMPARE(model.text(model.rowOf(QStringLiteral("r10")), ReceiverTableModel::Device),
             QStringLiteral("edit bay"));
    // Rounds up, because r0 counts too: (200 + 9) / 10 is 20, for r0 to r190.
    QCOMPARE(rows.rowCount(), (count + 9) / 10);
    for (int row = 0; row < rows.rowCount(); ++row)
        QCOMPARE(rows.index(row, ReceiverTableModel::Device).data().toString(),
                 QStringLiteral("edit bay"));
    // Sorted by the device, last first, then the filter widened: the edit bay's rows first.
    rows.setFilterText(QString());
    QCOMPARE(rows.rowCount(), count);
    QCOMPARE(rows.index(0, ReceiverTableModel::Device).data().toString(),
             QStringLiteral("edit bay"));
    // "device" sorts before "edit bay", so in descending order its rows come last.
    QCOMPARE(rows.index(count - 1, ReceiverTableModel::Device).data().toString(),
             QStringLiteral("device"));
}

QTEST_MAIN(tst_PlantRows)
#include "tst_plantrows.moc"
