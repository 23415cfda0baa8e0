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
};

namespace {

QStringList labels(const PlantRows &rows)
{
    QStringList texts;
    for (int row = 0; row < rows.rowCount(); ++row)
        texts.append(rows.index(row, ReceiverTableModel::Receiver).data().toString());
    return texts;
}

} // namespace

void tst_PlantRows::sortsAndFilters()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    ReceiverTableModel model(&plant);
    PlantRows rows(&model);
    QCOMPARE(
        labels(rows),
        QStringList({"Monitor A", "Monitor B", "Monitor C", "Small screen", "Speaker", "Tally"}));
    rows.sort(ReceiverTableModel::Receiving, Qt::DescendingOrder);
    QCOMPARE(rows.index(0, ReceiverTableModel::Receiving).data().toString(),
             QStringLiteral("Video 1 @ studio-tx-1"));
    rows.sort(ReceiverTableModel::Receiver, Qt::DescendingOrder);
    QCOMPARE(labels(rows).constFirst(), QStringLiteral("Tally"));

    // Narrowed key by key, then widened again.
    rows.setFilterText(QStringLiteral("s"));
    QCOMPARE(
        labels(rows),
        QStringList({"Tally", "Speaker", "Small screen", "Monitor C", "Monitor B", "Monitor A"}));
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
    const QPersistentModelIndex tallyRow = rows.index(5, 2);
    const QPersistentModelIndex speakerRow = rows.index(4, 0);
    QCOMPARE(tallyRow.data(PlantTableModel::IdRole).toString(), tally);

    rows.sort(ReceiverTableModel::Receiver, Qt::DescendingOrder);
    QCOMPARE(tallyRow.row(), 0);
    QCOMPARE(tallyRow.column(), 2);
    QCOMPARE(speakerRow.data(PlantTableModel::IdRole).toString(), speaker);

    PlantDelta gone;
    gone.removed.append({QueryResourceType::Receivers,
                         fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"))});
    plant.apply(gone);
    QCOMPARE(rows.rowCount(), 5);
    QCOMPARE(tallyRow.data(PlantTableModel::IdRole).toString(), tally);
    QCOMPARE(speakerRow.data(PlantTableModel::IdRole).toString(), speaker);

    rows.setFilterText(QStringLiteral("monitor "));
    QVERIFY(!speakerRow.isValid());
}

QTEST_MAIN(tst_PlantRows)
#include "tst_plantrows.moc"
