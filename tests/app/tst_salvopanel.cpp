/*
 * Drives a SalvoPanel through its public methods and its child widgets, found by object name, and
 * checks the route table, the stored salvos and the takes. Editing and file tests use
 * FixturePanel, a panel on fixed plant records whose selection the test sets. Take tests use a
 * SimPlant, whose endpoints answer the requests, so staged values and activations can be read
 * back. The panels share one settings store, which is cleared before each test and lets a second
 * panel see what the first one kept.
 */
#include "app/salvopanel.h"

#include "app/plantstore.h"
#include "app/plantwindow.h"
#include "app/salvostore.h"
#include "app/salvotake.h"
#include "connectionendpoint.h"
#include "simulator.h"
#include "support/modalcapture.h"
#include "support/plantfixture.h"
#include "support/simplant.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

// The plant window's salvos: made from the selection, edited as a table, kept, exported and
// imported, and taken with the check first and the take's routes listed as they go.

namespace {

// QSettings cannot be copied; returning it like this works because the object is built directly in
// the caller's variable. Objects made with the same names share their values within the process.
QSettings store()
{
    return QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck"));
}

QStringList routeRows(const SalvoPanel &panel)
{
    // Column 0 is the receiver and column 2 the sender; column 1, which holds names such as
    // "bulk1-1", is left out. A row reads like "Monitor A <- Video 1", or "Monitor B <- off".
    const auto *table = panel.findChild<QTableWidget *>(QStringLiteral("salvoRouteTable"));
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows.append(table->item(row, 0)->text() + QLatin1String(" <- ")
                    + table->item(row, 2)->text());
    return rows;
}

// The button has to exist under this name, as the result is used unchecked. click() does nothing
// on a disabled button.
void click(const QWidget &parent, const char *name)
{
    parent.findChild<QPushButton *>(QLatin1String(name))->click();
}

// Another source's records, counting the holds on its reads.
class HeldPlant : public PlantSource
{
public:
    // Keeps a reference only, so the other source has to outlive this one.
    explicit HeldPlant(const PlantSource &records) : records(records) { }
    const PlantSnapshot &snapshot() const override { return records.snapshot(); }
    // Counted here and not passed on to the other source.
    void holdReads() override { ++holds; }
    void releaseReads() override { --holds; }

    // Holds still open, not holds ever taken: 0 means that they are balanced, and a release too
    // many would show as -1.
    int holds = 0;

private:
    const PlantSource &records;
};

// A panel on the fixture's plant whose plant-table selection the test sets.
struct FixturePanel
{
    PlantFixture fixture;
    PlantStore plant;
    QSettings settings = store();
    QNetworkAccessManager manager;
    // Read through the lambda whenever the panel asks, so a test can change it between clicks.
    SalvoPanel::Selection selected;
    // Declared last and so destroyed first, since the panel is given pointers to the plant, the
    // manager and the settings above.
    std::unique_ptr<SalvoPanel> panel;

    FixturePanel()
    {
        plant.apply(fixture.delta());
        // The lambda captures this struct's address, so a FixturePanel has to stay where it was
        // made.
        panel = std::make_unique<SalvoPanel>(&plant, &manager, &settings,
                                             [this] { return selected; });
    }
    QString receiver(const char *label) const
    {
        return fixture.id(QStringLiteral("receivers"), QLatin1String(label));
    }
    QString sender(const char *label) const
    {
        return fixture.id(QStringLiteral("senders"), QLatin1String(label));
    }
    void selectRoutes(const QList<int> &rows)
    {
        auto *table = panel->findChild<QTableWidget *>(QStringLiteral("salvoRouteTable"));
        // Select adds to what is selected, so the old selection is cleared first. The Rows flag
        // widens the index in column 0 to its whole row.
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select
                                                | QItemSelectionModel::Rows);
    }
};

const QByteArray goodSalvo = R"({
  "version": 1,
  "salvos": [
    {"name": "Studio B", "routes": [
      {"receiver_id": "a1b2c3d4-0000-4000-8000-000000000002", "receiver_label": "Mon",
       "sender_id": null, "sender_label": ""}]}
  ]
})";

} // namespace

class tst_SalvoPanel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveFromSelection();
    void editAsTable();
    void exportAndImport();
    void badFileRefusedWhole();
    void inThePlantWindow();
    void chosenInstant_data();
    void chosenInstant();
    void checkFailuresAsked_data();
    void checkFailuresAsked();
    void pendingTakeAndCancel();
    void plantReadsHeldWhileStaging_data();
    void plantReadsHeldWhileStaging();
};

void tst_SalvoPanel::init()
{
    // Qt Test calls init before each test function and each of its data rows, so no salvo is
    // carried over from one to the next.
    store().clear();
}

void tst_SalvoPanel::saveFromSelection()
{
    {
        // The block ends this panel before the next one is made, so the second can know the salvo
        // only from the settings.
        FixturePanel fixture;
        fixture.selected.receiverIds
            = QStringList {fixture.receiver("Monitor A"), fixture.receiver("Monitor B")};
        // The blanks around the name are cut off, as the name read back below shows; a name of
        // blanks alone is refused and adds no salvo.
        QVERIFY(fixture.panel->saveSelection(QStringLiteral(" Studio A ")));
        QVERIFY(!fixture.panel->saveSelection(QStringLiteral("  ")));
        // What each receiver takes now: Monitor A its sender, Monitor B nothing.
        QCOMPARE(routeRows(*fixture.panel),
                 QStringList({"Monitor A <- Video 1", "Monitor B <- off"}));
    }
    // Kept in the settings store for the next session.
    FixturePanel again;
    QCOMPARE(again.panel->currentSalvo().name, QStringLiteral("Studio A"));
    QCOMPARE(routeRows(*again.panel), QStringList({"Monitor A <- Video 1", "Monitor B <- off"}));
    QCOMPARE(again.panel->findChild<QListWidget *>(QStringLiteral("salvoList"))->count(), 1);
}

void tst_SalvoPanel::editAsTable()
{
    FixturePanel fixture;
    SalvoPanel &panel = *fixture.panel;
    fixture.selected.receiverIds = QStringList {fixture.receiver("Monitor B")};
    QVERIFY(panel.saveSelection(QStringLiteral("Studio A")));

    // Added with the selected sender; a receiver already in the salvo changes its sender.
    fixture.selected = {{fixture.receiver("Speaker"), fixture.receiver("Monitor B")},
                        {fixture.sender("Audio 1")}};
    click(panel, "addRoutesButton");
    QCOMPARE(routeRows(panel), QStringList({"Monitor B <- Audio 1", "Speaker <- Audio 1"}));

    // Setting a sender uses the sender selected in the plant and the rows selected in the route
    // table; no receiver need be selected in the plant.
    fixture.selected = {{}, {fixture.sender("Video 1")}};
    fixture.selectRoutes({0});
    click(panel, "setSenderButton");
    QCOMPARE(routeRows(panel), QStringList({"Monitor B <- Video 1", "Speaker <- Audio 1"}));
    fixture.selectRoutes({1});
    click(panel, "setOffButton");
    QCOMPARE(routeRows(panel), QStringList({"Monitor B <- Video 1", "Speaker <- off"}));
    fixture.selectRoutes({0});
    click(panel, "removeRoutesButton");
    QCOMPARE(routeRows(panel), QStringList({"Speaker <- off"}));

    QSettings settings = store();
    // A store of its own, loaded from the settings, shows that the button edits were kept without
    // a separate save.
    SalvoStore stored(&settings);
    stored.load();
    QCOMPARE(stored.salvos().size(), 1);
    // Off is kept as an empty sender id and label, while the receiver keeps its label.
    QCOMPARE(stored.salvos().at(0).routes,
             QList<SalvoRoute>({{fixture.receiver("Speaker"), "Speaker", {}, {}}}));
    click(panel, "deleteSalvoButton");
    QCOMPARE(panel.store()->salvos(), QList<Salvo>());
    QCOMPARE(routeRows(panel), QStringList());
}

void tst_SalvoPanel::exportAndImport()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("salvos.json"));
    FixturePanel fixture;
    fixture.selected.receiverIds = QStringList {fixture.receiver("Monitor A")};
    QVERIFY(fixture.panel->saveSelection(QStringLiteral("Studio A")));
    QVERIFY(fixture.panel->saveSelection(QStringLiteral("Studio C")));
    // Copied now, to be compared with what the import gives after the settings have been cleared.
    const QList<Salvo> saved = fixture.panel->store()->salvos();
    QString error;
    QVERIFY2(fixture.panel->exportTo(path, &error), qPrintable(error));

    // Without this the second panel would load the salvos from the settings and the import would
    // prove nothing.
    store().clear();
    FixturePanel other;
    QVERIFY2(other.panel->importFrom(path, &error), qPrintable(error));
    QCOMPARE(other.panel->store()->salvos(), saved);
    // The first imported salvo becomes the current one.
    QCOMPARE(other.panel->currentSalvo().name, QStringLiteral("Studio A"));
    QVERIFY(!other.panel->importFrom(dir.filePath(QStringLiteral("none.json")), &error));
}

void tst_SalvoPanel::badFileRefusedWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.json"));
    QByteArray bad = goodSalvo;
    // A second salvo whose route names no receiver: nothing of the file is taken.
    bad.replace("  ]\n}",
                "    ,{\"name\": \"Bad\", \"routes\": [\n      {\"sender_id\": null}]}\n  ]\n}");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bad);
    // Writes out what is buffered, so that importFrom finds the whole file.
    file.close();

    FixturePanel fixture;
    fixture.selected.receiverIds = QStringList {fixture.receiver("Monitor A")};
    QVERIFY(fixture.panel->saveSelection(QStringLiteral("Studio A")));
    const QList<Salvo> before = fixture.panel->store()->salvos();
    QString error;
    QVERIFY(!fixture.panel->importFrom(path, &error));
    QVERIFY2(error.startsWith(QLatin1String("Line 8: ")), qPrintable(error));
    // The file's first salvo is good, yet it is not taken either, and the salvo saved before stays
    // as it was.
    QCOMPARE(fixture.panel->store()->salvos(), before);
}

void tst_SalvoPanel::inThePlantWindow()
{
    // The plant window's selection is what Save salvo... keeps.
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    PlantWindow window(&plant);
    auto *panel = window.findChild<SalvoPanel *>();
    QVERIFY(panel);
    QTableView *view = window.receiverView();
    // The row is found by its text, so the test does not depend on the order in which the view
    // shows the receivers.
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data().toString() == QLatin1String("Monitor A"))
            view->selectRow(row);
    }
    QVERIFY(panel->saveSelection(QStringLiteral("From the window")));
    QCOMPARE(routeRows(*panel), QStringList({"Monitor A <- Video 1"}));
}

void tst_SalvoPanel::chosenInstant_data()
{
    QTest::addColumn<int>("timing"); // the choice's row: Now, In seconds, At time
    QTest::addColumn<int>("offsetS"); // the seconds, or the wall-clock time from now
    QTest::addColumn<bool>("timed");
    QTest::addColumn<QString>("error");
    // No instant and no error: an empty result means "at once" here, and only the error text tells
    // it from a refused time.
    QTest::newRow("now") << 0 << 0 << false << "";
    QTest::newRow("in_seconds") << 1 << 30 << true << "";
    QTest::newRow("at_time") << 2 << 120 << true << "";
    QTest::newRow("error_at_time_passed") << 2 << -120 << false << "has passed.";
}

void tst_SalvoPanel::chosenInstant()
{
    QFETCH(int, timing);
    QFETCH(int, offsetS);
    QFETCH(bool, timed);
    QFETCH(QString, error);
    FixturePanel fixture;
    SalvoPanel &panel = *fixture.panel;
    panel.findChild<QComboBox *>(QStringLiteral("takeTiming"))->setCurrentIndex(timing);
    // Read before the panel reads its own clock, which is why the comparison at the end allows a
    // second.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (timing == 1)
        panel.findChild<QSpinBox *>(QStringLiteral("takeSeconds"))->setValue(offsetS);
    // The editor is given local time, while the sum is made in UTC.
    if (timing == 2)
        panel.findChild<QDateTimeEdit *>(QStringLiteral("takeTime"))
            ->setDateTime(now.addSecs(offsetS).toLocalTime());
    QString errorText;
    const std::optional<TaiTime> at = panel.chosenInstant(&errorText);
    QCOMPARE(at.has_value(), timed);
    QCOMPARE(errorText.isEmpty(), error.isEmpty());
    QVERIFY2(error.isEmpty() || errorText.endsWith(error), qPrintable(errorText));
    // There is no instant to look at in these rows, and reading the empty optional would be
    // undefined.
    if (!timed)
        return;
    // In TAI, the leap seconds ahead of the wall clock.
    const qint64 expected = now.addSecs(offsetS).toSecsSinceEpoch() + TaiTime::taiMinusUtcSeconds;
    QVERIFY2(qAbs(at->seconds - expected) <= 1, qPrintable(at->toString()));
}

void tst_SalvoPanel::checkFailuresAsked_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("stop") << false;
    QTest::newRow("go_on") << true;
}

void tst_SalvoPanel::checkFailuresAsked()
{
    QFETCH(bool, goOn);
    SimPlant sim;
    QVERIFY(sim.start(true, 1));
    Salvo salvo = sim.salvo();
    // A copy of the first route's receiver, given caps that its sender does not meet. Applying it
    // as a delta changes the plant's records only, not the simulated endpoint.
    PlantReceiver picky = sim.plant.snapshot().receivers().value(salvo.routes.at(0).receiverId);
    picky.caps = QJsonObject {{"media_types", QJsonArray {"video/jxsv"}}};
    PlantDelta delta;
    delta.receivers.append(picky);
    sim.plant.apply(delta);

    QSettings settings = store();
    QNetworkAccessManager manager;
    // No plant selection is needed, as the salvo is put straight into the panel's store and then
    // made current for the take button.
    SalvoPanel panel(&sim.plant, &manager, &settings, [] { return SalvoPanel::Selection(); });
    panel.store()->put(salvo);
    panel.selectSalvo(salvo.name);
    QSignalSpy started(&panel, &SalvoPanel::takeStarted);
    QSignalSpy finished(&panel, &SalvoPanel::takeFinished);
    QString asked;
    // Set up before the click, because the question opens inside it and blocks until a button is
    // pressed. The one handler answers that question; the later report is only looked up in
    // seen().
    ModalCapture modals({[&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        asked = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text()
                == (goOn ? QLatin1String("Go on without them") : QLatin1String("Stop")))
                button->click();
        }
    }});
    click(panel, "takeButton");
    QVERIFY2(asked.startsWith(
                 QStringLiteral("1 route(s) of Changeover cannot be taken:\n%1 (bulk1-1): caps: ")
                     .arg(picky.label)),
             qPrintable(asked));
    const QList<ConnectionEndpoint *> receivers = sim.receivers();
    // Stopping has to leave the plant untouched: no take started and not one request answered.
    if (!goOn) {
        QCOMPARE(started.count(), 0);
        QCOMPARE(sim.requestsAnswered, 0);
        return;
    }
    QVERIFY(finished.wait(10000));
    // The report: one line for the route left out, with its node.
    QTRY_COMPARE(modals.seen().size(), 2);
    QCOMPARE(modals.seen().at(1).kind, QStringLiteral("warning"));
    QVERIFY2(modals.seen().at(1).text.contains(
                 QStringLiteral("Failed:\n%1 (bulk1-1): not taken, caps: ").arg(picky.label)),
             qPrintable(modals.seen().at(1).text));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("salvoStatus"))->text(),
             QStringLiteral("Changeover: 2 of 3 route(s) taken."));
    // The route left out is the first one, so its endpoint was not activated, while the other two
    // were activated once each.
    QCOMPARE(receivers.at(0)->activationCount(), 0);
    QCOMPARE(receivers.at(1)->activationCount(), 1);
    QCOMPARE(receivers.at(2)->activationCount(), 1);
}

void tst_SalvoPanel::pendingTakeAndCancel()
{
    SimPlant sim;
    QVERIFY(sim.start(true, 1));
    QSettings settings = store();
    QNetworkAccessManager manager;
    SalvoPanel panel(&sim.plant, &manager, &settings, [] { return SalvoPanel::Selection(); });
    const Salvo salvo = sim.salvo();
    panel.store()->put(salvo);
    panel.selectSalvo(salvo.name);
    // Row 1 is the choice "in seconds". Thirty of them leave time to cancel while the take is
    // staged but not yet due.
    panel.findChild<QComboBox *>(QStringLiteral("takeTiming"))->setCurrentIndex(1);
    panel.findChild<QSpinBox *>(QStringLiteral("takeSeconds"))->setValue(30);
    QSignalSpy started(&panel, &SalvoPanel::takeStarted);
    QSignalSpy finished(&panel, &SalvoPanel::takeFinished);
    click(panel, "takeButton");
    QCOMPARE(started.count(), 1);
    // The signal hands over the take. The spy on it is made before the event loop turns again, so
    // the staged signal cannot be missed.
    auto *take = started.at(0).at(0).value<SalvoTake *>();
    QSignalSpy staged(take, &SalvoTake::staged);
    QVERIFY(staged.wait(5000));

    auto *tree = panel.findChild<QTreeWidget *>(QStringLiteral("takeTree"));
    QTreeWidgetItem *item = tree->topLevelItem(0);
    QCOMPARE(item->text(0), salvo.name);
    QCOMPARE(item->childCount(), 3);
    QTRY_COMPARE(item->text(1), QStringLiteral("3 staged"));
    // Either number will do, because the countdown may have moved on by a second before the text
    // is read.
    QVERIFY2(QRegularExpression(QStringLiteral("^at \\d\\d:\\d\\d:\\d\\d, in (30|29) s$"))
                 .match(item->text(2))
                 .hasMatch(),
             qPrintable(item->text(2)));
    for (int child = 0; child < 3; ++child)
        QCOMPARE(item->child(child)->text(1), QStringLiteral("staged"));
    // A child row reads as receiver, "@", node and then the sender behind the arrow.
    QCOMPARE(item->child(0)->text(0),
             salvo.routes.at(0).receiverLabel + QStringLiteral(" @ bulk1-1 ← ")
                 + salvo.routes.at(0).senderLabel);
    const auto *table = panel.findChild<QTableWidget *>(QStringLiteral("salvoRouteTable"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("bulk1-1"));

    auto *cancel = panel.findChild<QPushButton *>(QStringLiteral("cancelTakeButton"));
    QVERIFY(cancel->isEnabled());
    cancel->click();
    QVERIFY(finished.wait(5000));
    QTRY_COMPARE(item->text(1), QStringLiteral("3 cancelled"));
    QVERIFY(!cancel->isEnabled());
    // The mode has to be there and be null: isNull() is false for a missing key. The cancel has
    // thus reached the receivers and left no activation waiting there.
    for (const ConnectionEndpoint *receiver : sim.receivers())
        QVERIFY(receiver->staged().value("activation").toObject().value("mode").isNull());
}

void tst_SalvoPanel::plantReadsHeldWhileStaging_data()
{
    QTest::addColumn<bool>("panelClosed"); // before the take has staged
    QTest::newRow("staged") << false;
    QTest::newRow("panel_closed") << true;
}

void tst_SalvoPanel::plantReadsHeldWhileStaging()
{
    QFETCH(bool, panelClosed);
    SimPlant sim;
    QVERIFY(sim.start(true, 1));
    HeldPlant plant(sim.plant);
    QSettings settings = store();
    QNetworkAccessManager manager;
    // Held by pointer so that the panel can be closed in the middle of a take.
    auto panel = std::make_unique<SalvoPanel>(&plant, &manager, &settings,
                                              [] { return SalvoPanel::Selection(); });
    const Salvo salvo = sim.salvo();
    panel->store()->put(salvo);
    panel->selectSalvo(salvo.name);
    QSignalSpy started(panel.get(), &SalvoPanel::takeStarted);
    click(*panel, "takeButton");
    QCOMPARE(started.count(), 1);
    // The hold is already there when the click returns, before any staging answer has been
    // handled.
    QCOMPARE(plant.holds, 1);
    if (panelClosed) {
        // Closing the panel during staging has to give back the hold, or the plant's reads would
        // stay held with nobody left to release them.
        panel.reset();
    } else {
        // Made only in this branch, where the panel is still there while its take is waited for.
        QSignalSpy staged(started.at(0).at(0).value<SalvoTake *>(), &SalvoTake::staged);
        QVERIFY(staged.wait(5000));
    }
    QCOMPARE(plant.holds, 0);
    // Released once: the take's end adds nothing.
    panel.reset();
    QCOMPARE(plant.holds, 0);
}

// The panels are widgets and need a full application object, which the guiless main would not
// make.
QTEST_MAIN(tst_SalvoPanel)
#include "tst_salvopanel.moc"
