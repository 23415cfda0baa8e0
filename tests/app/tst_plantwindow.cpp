#include "app/plantwindow.h"

#include "app/plantstore.h"
#include "app/receivertablemodel.h"
#include "support/plantfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

class tst_PlantWindow : public QObject
{
    Q_OBJECT

private slots:
    void filterMatchesAnyColumn_data();
    void filterMatchesAnyColumn();
    void selectionSurvivesUpdates();
    void copyTakesShownRows();
};

namespace {

QStringList column(const QTableView *view, int column)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts.append(view->model()->index(row, column).data().toString());
    return texts;
}

QStringList selectedIds(const QTableView *view)
{
    QStringList ids;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        ids.append(index.data(PlantTableModel::IdRole).toString());
    ids.sort();
    return ids;
}

} // namespace

void tst_PlantWindow::filterMatchesAnyColumn_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("receivers");
    QTest::addColumn<QStringList>("senders");
    QTest::newRow("label_or_device")
        << "monitor" << QStringList {"Monitor A", "Monitor B", "Monitor C", "Tally"}
        << QStringList {};
    QTest::newRow("label_only") << "MONITOR " << QStringList {"Monitor A", "Monitor B", "Monitor C"}
                                << QStringList {};
    QTest::newRow("device") << "rx-device"
                            << QStringList {"Monitor A", "Monitor B", "Monitor C", "Small screen",
                                            "Speaker"}
                            << QStringList {};
    QTest::newRow("receiving_column")
        << "@ studio-tx" << QStringList {"Monitor A"} << QStringList {};
    QTest::newRow("format") << "audio" << QStringList {"Speaker"} << QStringList {"Audio 1"};
    QTest::newRow("state") << "not controllable" << QStringList {"Tally"} << QStringList {};
    QTest::newRow("node") << "studio-tx-1" << QStringList {"Monitor A"}
                          << QStringList {"Audio 1", "Video 1"};
    QTest::newRow("empty") << "" << QStringList {"Monitor A",    "Monitor B", "Monitor C",
                                                 "Small screen", "Speaker",   "Tally"}
                           << QStringList {"Audio 1", "Video 1"};
}

void tst_PlantWindow::filterMatchesAnyColumn()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, receivers);
    QFETCH(QStringList, senders);
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    PlantWindow window(&plant);
    QCOMPARE(window.windowTitle(), QStringLiteral("Plant"));
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("plantFilter"));
    QTest::keyClicks(field, filter);
    QCOMPARE(column(window.receiverView(), 0), receivers);
    QCOMPARE(column(window.senderView(), 0), senders);
}

void tst_PlantWindow::selectionSurvivesUpdates()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    PlantWindow window(&plant);
    QTableView *view = window.receiverView();
    view->sortByColumn(ReceiverTableModel::Receiving, Qt::AscendingOrder);
    const QString monitorB = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    const QString speaker = fixture.id(QStringLiteral("receivers"), QStringLiteral("Speaker"));
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QString id = view->model()->index(row, 0).data(PlantTableModel::IdRole).toString();
        if (id == monitorB || id == speaker)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QCOMPARE(selectedIds(view), QStringList({monitorB, speaker}));

    // Monitor B is patched (its row sorts elsewhere), Tally leaves, a receiver comes.
    QJsonObject patched
        = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    patched.insert(QStringLiteral("subscription"),
                   QJsonObject {{"sender_id",
                                 fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))},
                                {"active", true}});
    QJsonObject added = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Speaker"));
    added.insert(QStringLiteral("id"), QStringLiteral("000000ff-0000-4000-8000-0000000000ff"));
    added.insert(QStringLiteral("label"), QStringLiteral("Aux"));
    PlantDelta delta;
    delta.receivers = {plantReceiverOf(patched), plantReceiverOf(added)};
    delta.removed.append({QueryResourceType::Receivers,
                          fixture.id(QStringLiteral("receivers"), QStringLiteral("Tally"))});
    plant.apply(delta);
    QCOMPARE(view->model()->rowCount(), 6);
    QCOMPARE(selectedIds(view), QStringList({monitorB, speaker}));
}

void tst_PlantWindow::copyTakesShownRows()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    PlantWindow window(&plant);
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("plantFilter")),
                     QStringLiteral("monitor "));
    window.receiverView()->sortByColumn(0, Qt::DescendingOrder);
    window.findChild<QPushButton *>(QStringLiteral("copyButton"))->click();
    QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("Receiver\tFormat\tDevice\tNode\tReceiving\tSince"));
    QVERIFY(lines.at(1).startsWith(
        QLatin1String("Monitor C\tvideo\trx-device\tstudio-rx-1\tUnknown sender ")));
    QVERIFY(lines.at(2).startsWith(
        QLatin1String("Monitor B\tvideo\trx-device\tstudio-rx-1\tNot receiving\t")));
    QVERIFY(lines.at(3).startsWith(QLatin1String("Monitor A\t")));

    // The senders' table once the operator works in it.
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("plantFilter"));
    field->clear();
    QTest::keyClicks(field, QStringLiteral("video 1"));
    window.senderView()->selectRow(0);
    window.findChild<QPushButton *>(QStringLiteral("copyButton"))->click();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Sender\tFormat\tDevice\tNode\tReceivers\tActive\n"
                            "Video 1\tvideo\ttx-device\tstudio-tx-1\t1\tYes\n"));
}

QTEST_MAIN(tst_PlantWindow)
#include "tst_plantwindow.moc"
