/*
 * Drives PlantWindow as an operator would, through widgets found by object name, over a PlantStore
 * filled from the fixture. The first tests cover the two tables: filtering, a selection that
 * outlives store updates, and copying to the clipboard. The others run commands against the two
 * fake nodes of PatchNodes: rows are selected, a button is clicked, and the test then looks at the
 * requests the receiver node got and at what the operator is told. Answers come in through the
 * event loop, so results of a command are awaited with the QTRY macros, while locking and the
 * start signal are checked directly after the click.
 */
#include "app/plantwindow.h"

#include "app/plantstore.h"
#include "app/receivertablemodel.h"
#include "support/fakenode.h"
#include "support/modalcapture.h"
#include "support/plantfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonDocument>
#include <QLabel>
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
    void connectFromSelection_data();
    void connectFromSelection();
    void connectInBulkPerDevice_data();
    void connectInBulkPerDevice();
    void disconnectSwitchesOffSelected();
    void oneCommandAtATime();
    void commandTellsItsStartAndEnd();
};

namespace {

// Reads through the view's own model, so the texts come filtered and in the sorted order, as the
// operator sees them.
QStringList column(const QTableView *view, int column)
{
    QStringList texts;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        texts.append(view->model()->index(row, column).data().toString());
    return texts;
}

// The ids are sorted because the selection model gives its rows in no order a test could rely on.
// An expected list must therefore be in ascending id order too.
QStringList selectedIds(const QTableView *view)
{
    QStringList ids;
    for (const QModelIndex &index : view->selectionModel()->selectedRows())
        ids.append(index.data(PlantTableModel::IdRole).toString());
    ids.sort();
    return ids;
}

// Adds to the selection without clearing it, and finds rows by id because sorting and filtering
// move them. An id that is not shown is passed over silently.
void select(QTableView *view, const QStringList &ids)
{
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        if (ids.contains(index.data(PlantTableModel::IdRole).toString()))
            view->selectionModel()->select(index,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// The transmitter serves its SDP files; the receiver node's Connection API takes every
// staged PATCH.
struct PatchNodes
{
    FakeNode tx;
    FakeNode rx;
    // Must stay below tx and rx: members are initialised in the order of declaration, and the
    // fixture needs the addresses of both nodes to write them into its resources.
    PlantFixture fixture {tx.address(), rx.address()};
    PlantStore plant;

    PatchNodes()
    {
        tx.respond("GET", "/sdp/video1.sdp", {200, {}, "v=0\r\ns=Video 1\r\n"});
        // These are default answers. A test that wants a receiver to fail calls respond() again
        // for the same path, as connectFromSelection() does for Monitor C.
        for (const QJsonValue &receiver : fixture.list(QStringLiteral("receivers")))
            rx.respondJson("PATCH", stagedPath(receiver.toObject().value("id").toString()), "{}");
        plant.apply(fixture.delta());
    }
    QString receiver(const char *label) const
    {
        return fixture.id(QStringLiteral("receivers"), QLatin1String(label));
    }
    static QByteArray stagedPath(const QString &receiverId)
    {
        return QByteArray(connectionApiPath) + "/single/receivers/" + receiverId.toLatin1()
            + "/staged";
    }
    // The receiver nodes' PATCHes, by receiver id, with their bodies.
    QHash<QString, QJsonObject> patches() const
    {
        // Keyed by receiver, so a second PATCH to the same receiver replaces the first: size()
        // counts the receivers patched, not the requests sent.
        QHash<QString, QJsonObject> bodies;
        for (const HttpRequest &request : rx.requests()) {
            if (request.method == "PATCH")
                bodies.insert(QString::fromLatin1(request.path().split('/').value(6)),
                              QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
};

} // namespace

// One filter text applies to both tables, so each row lists what is left of the receivers and of
// the senders, in the order shown.
void tst_PlantWindow::filterMatchesAnyColumn_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("receivers");
    QTest::addColumn<QStringList>("senders");
    // Tally matches through its device, which is called "monitor", not through its label.
    QTest::newRow("label_or_device")
        << "monitor" << QStringList {"Monitor A", "Monitor B", "Monitor C", "Tally"}
        << QStringList {};
    // The trailing space counts: it rules out the device "monitor" and so drops Tally. The
    // capitals show that case does not matter.
    QTest::newRow("label_only") << "MONITOR " << QStringList {"Monitor A", "Monitor B", "Monitor C"}
                                << QStringList {};
    QTest::newRow("device") << "rx-device"
                            << QStringList {"Monitor A", "Monitor B", "Monitor C", "Small screen",
                                            "Speaker"}
                            << QStringList {};
    // Monitor A shows "Video 1 @ studio-tx-1" as what it receives. The senders' table has no such
    // text, although Video 1 is the sender meant.
    QTest::newRow("receiving_column")
        << "@ studio-tx" << QStringList {"Monitor A"} << QStringList {};
    QTest::newRow("format") << "audio" << QStringList {"Speaker"} << QStringList {"Audio 1"};
    QTest::newRow("state") << "not controllable" << QStringList {"Tally"} << QStringList {};
    // The senders match by their own node, Monitor A by the node of the sender it receives.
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
    // Typed key by key as an operator would. The "empty" row types nothing and so checks the
    // unfiltered tables and their initial order.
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
    // Sorting by a column that the update changes makes Monitor B move: "Not receiving" comes
    // before "Unknown sender", "Video 1 @ studio-tx-1" after it.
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
    // A copy of Speaker under a new id and label. It must come in unselected even though the
    // receiver it was copied from is selected.
    QJsonObject added = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Speaker"));
    added.insert(QStringLiteral("id"), QStringLiteral("000000ff-0000-4000-8000-0000000000ff"));
    added.insert(QStringLiteral("label"), QStringLiteral("Aux"));
    PlantDelta delta;
    delta.receivers = {plantReceiverOf(patched), plantReceiverOf(added)};
    delta.removed.append({QueryResourceType::Receivers,
                          fixture.id(QStringLiteral("receivers"), QStringLiteral("Tally"))});
    plant.apply(delta);
    // Six before, less Tally, plus Aux; the patched Monitor B replaces its old record instead of
    // adding a row.
    QCOMPARE(view->model()->rowCount(), 6);
    QCOMPARE(selectedIds(view), QStringList({monitorB, speaker}));
}

void tst_PlantWindow::copyTakesShownRows()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    PlantWindow window(&plant);
    // The trailing space keeps Tally out, whose device is "monitor"; three receivers remain to be
    // copied.
    QTest::keyClicks(window.findChild<QLineEdit *>(QStringLiteral("plantFilter")),
                     QStringLiteral("monitor "));
    window.receiverView()->sortByColumn(0, Qt::DescendingOrder);
    window.findChild<QPushButton *>(QStringLiteral("copyButton"))->click();
    QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // The text ends with a newline, so the split leaves an empty last part. Taking it off leaves
    // the header and three rows.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), QStringLiteral("Receiver\tFormat\tDevice\tNode\tReceiving\tSince"));
    // Monitor C comes first because the copy follows the descending sort. The check stops before
    // the sender's id and the time in the last column.
    QVERIFY(lines.at(1).startsWith(
        QLatin1String("Monitor C\tvideo\trx-device\tstudio-rx-1\tUnknown sender ")));
    QVERIFY(lines.at(2).startsWith(
        QLatin1String("Monitor B\tvideo\trx-device\tstudio-rx-1\tNot receiving\t")));
    QVERIFY(lines.at(3).startsWith(QLatin1String("Monitor A\t")));

    // The senders' table once the operator works in it.
    auto *field = window.findChild<QLineEdit *>(QStringLiteral("plantFilter"));
    // keyClicks() types into what the field already holds, so the old filter has to go first.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("video 1"));
    // Selecting a row here is what turns the copy button from the receivers' table to the
    // senders'.
    window.senderView()->selectRow(0);
    window.findChild<QPushButton *>(QStringLiteral("copyButton"))->click();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("Sender\tFormat\tDevice\tNode\tReceivers\tActive\n"
                            "Video 1\tvideo\ttx-device\tstudio-tx-1\t1\tYes\n"));
}

void tst_PlantWindow::connectFromSelection_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("caps_confirmed") << true;
    QTest::newRow("caps_skipped") << false;
}

// Five receivers are selected to meet five outcomes: Monitor B takes the sender, Monitor C's node
// answers 500, Small screen's caps refuse it, Tally cannot be controlled and Speaker takes audio.
// One question and one report must cover them all.
void tst_PlantWindow::connectFromSelection()
{
    QFETCH(bool, confirm);
    PatchNodes nodes;
    nodes.rx.respond("PATCH", PatchNodes::stagedPath(nodes.receiver("Monitor C")), {500, {}, "{}"});
    PlantWindow window(&nodes.plant);
    select(window.senderView(),
           {nodes.fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))});
    select(window.receiverView(),
           {nodes.receiver("Monitor B"), nodes.receiver("Monitor C"),
            nodes.receiver("Small screen"), nodes.receiver("Tally"), nodes.receiver("Speaker")});

    QString rowWhileAsked;
    bool lockedWhileAsked = false;
    // Runs while the question is open, that is in the middle of the command, which is the time
    // when the lock and the note in the row can be seen.
    ModalCapture modals({[&](QDialog *dialog) {
        lockedWhileAsked
            = !window.findChild<QPushButton *>(QStringLiteral("plantDisconnectButton"))
                   ->isEnabled();
        auto *model = window.receiverView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // The row is looked up by its label, since the order of the table depends on the sort.
            if (model->index(row, 0).data().toString() == QLatin1String("Small screen"))
                rowWhileAsked = model->index(row, ReceiverTableModel::Receiving).data().toString();
        }
        qobject_cast<QMessageBox *>(dialog)
            ->button(confirm ? QMessageBox::Yes : QMessageBox::No)
            ->click();
    }});
    window.findChild<QPushButton *>(QStringLiteral("plantConnectButton"))->click();
    // The caps question comes first, then the closing report. Tally and Speaker raise no question;
    // the report explains them.
    QTRY_COMPARE(modals.seen().size(), 2);

    QCOMPARE(modals.seen().at(0).kind, QStringLiteral("question"));
    QCOMPARE(modals.seen().at(0).text,
             QStringLiteral("Small screen does not accept Video 1: frame_height 1080 above 720, "
                            "frame_width 1920 above 1280.\n"
                            "Patch it anyway?"));
    QVERIFY(lockedWhileAsked);
    QCOMPARE(rowWhileAsked,
             QStringLiteral(
                 "Not receiving (caps: frame_height 1080 above 720, frame_width 1920 above 1280)"));

    // Only the selected receivers that can take the sender, each staged and activated at once.
    QStringList expected {nodes.receiver("Monitor B"), nodes.receiver("Monitor C")};
    if (confirm)
        expected.append(nodes.receiver("Small screen"));
    QStringList patched = nodes.patches().keys();
    // Both lists are sorted, as a QHash gives its keys in arbitrary order.
    patched.sort();
    expected.sort();
    QCOMPARE(patched, expected);
    const QJsonObject body = nodes.patches().value(nodes.receiver("Monitor B"));
    QCOMPARE(body.value("sender_id").toString(),
             nodes.fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1")));
    QCOMPARE(body.value("master_enable").toBool(), true);
    QCOMPARE(body.value("activation").toObject().value("mode").toString(),
             QStringLiteral("activate_immediate"));
    // The same text that tx serves at /sdp/video1.sdp: the sender's file has to be fetched before
    // a receiver can be patched with it.
    QCOMPARE(body.value("transport_file").toObject().value("data").toString(),
             QStringLiteral("v=0\r\ns=Video 1\r\n"));

    const ModalRecord report = modals.seen().at(1);
    QCOMPARE(report.kind, QStringLiteral("warning"));
    // Confirmed, Monitor B and Small screen succeed, which makes 2; skipped, Monitor B alone is
    // left. The failed Monitor C is in neither count.
    QVERIFY2(report.text.startsWith(confirm ? QLatin1String("2 receiver(s) patched to Video 1.")
                                            : QLatin1String("1 receiver(s) patched to Video 1.")),
             qPrintable(report.text));
    QVERIFY2(report.text.contains(
                 QStringLiteral("Failed:\nMonitor C: %1: HTTP status 500").arg(nodes.rx.address())),
             qPrintable(report.text));
    QVERIFY(report.text.contains(QLatin1String("Tally: The device names no Connection API")));
    QVERIFY(report.text.contains(QLatin1String("Speaker: it takes audio, not video")));
    // Small screen is listed as skipped exactly when the answer was No; after a Yes it counts
    // among the patched.
    QCOMPARE(
        report.text.contains(QLatin1String(
            "Small screen: skipped, frame_height 1080 above 720, frame_width 1920 above 1280")),
        !confirm);
    // The notes go with the command.
    QVERIFY(!window.receiverView()
                 ->model()
                 ->match(window.receiverView()->model()->index(0, ReceiverTableModel::Receiving),
                         Qt::DisplayRole, QStringLiteral("caps:"), 1, Qt::MatchContains)
                 .size());
}

// With 200 the node's bulk answer is used; with 501 the window has to fall back to one PATCH per
// receiver.
void tst_PlantWindow::connectInBulkPerDevice_data()
{
    QTest::addColumn<int>("bulkStatus");
    QTest::newRow("bulk") << 200;
    QTest::newRow("bulk_not_implemented") << 501;
}

void tst_PlantWindow::connectInBulkPerDevice()
{
    QFETCH(int, bulkStatus);
    PatchNodes nodes;
    const QByteArray base = QByteArray(connectionApiPath) + '/';
    const QString monitorB = nodes.receiver("Monitor B");
    const QString monitorC = nodes.receiver("Monitor C");
    // The outcome is told per receiver inside the body: the request as a whole can succeed with
    // 200 while the entry for Monitor C carries 400. In the 501 case the same body comes along but
    // must not be taken for a result.
    nodes.rx.respondJson("POST", base + "bulk/receivers",
                         QStringLiteral(R"([{"id": "%1", "code": 200},
                             {"id": "%2", "code": 400, "error": "busy", "debug": null}])")
                             .arg(monitorB, monitorC)
                             .toUtf8(),
                         bulkStatus);
    // Makes Monitor C fail with the same status on the fallback path, so one expected report
    // serves both cases.
    nodes.rx.respond("PATCH", PatchNodes::stagedPath(monitorC), {400, {}, "{}"});
    PlantWindow window(&nodes.plant);
    select(window.senderView(),
           {nodes.fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))});
    select(window.receiverView(), {monitorB, monitorC});
    ModalCapture modals;
    window.findChild<QPushButton *>(QStringLiteral("plantConnectButton"))->click();
    // Both receivers accept Video 1, so no question comes up and the report is the sole dialog.
    QTRY_COMPARE(modals.seen().size(), 1);
    QList<QByteArray> sent;
    for (const HttpRequest &request : nodes.rx.requests())
        sent.append(request.method);
    if (bulkStatus == 200) {
        // One POST carries both receivers, and no PATCH may follow, not even for the entry that
        // failed.
        QCOMPARE(sent, QList<QByteArray>({"POST"}));
        const QJsonArray entries = QJsonDocument::fromJson(nodes.rx.requests().last().body).array();
        QCOMPARE(entries.size(), 2);
        // Either receiver may come first in the array without harm, since both are patched to the
        // same sender.
        QCOMPARE(entries.at(0).toObject().value("params").toObject().value("sender_id").toString(),
                 nodes.fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1")));
    } else {
        // Bulk is tried first; once it is answered with 501, each of the two receivers gets its
        // own PATCH.
        QCOMPARE(sent, QList<QByteArray>({"POST", "PATCH", "PATCH"}));
    }
    QVERIFY2(modals.seen().constFirst().text.startsWith(
                 QStringLiteral("1 receiver(s) patched to Video 1.\n\nFailed:\nMonitor C: %1: "
                                "HTTP status 400")
                     .arg(nodes.rx.address())),
             qPrintable(modals.seen().constFirst().text));
}

void tst_PlantWindow::disconnectSwitchesOffSelected()
{
    PatchNodes nodes;
    PlantWindow window(&nodes.plant);
    select(window.receiverView(), {nodes.receiver("Monitor A")});
    ModalCapture modals;
    window.findChild<QPushButton *>(QStringLiteral("plantDisconnectButton"))->click();
    QTRY_COMPARE(nodes.patches().size(), 1);
    const QJsonObject body = nodes.patches().value(nodes.receiver("Monitor A"));
    // The default of true makes a missing master_enable fail the check, as it would not read as
    // switched off.
    QCOMPARE(body.value("master_enable").toBool(true), false);
    // The sender has to be cleared with an explicit null; a body that leaves the key out would not
    // pass.
    QVERIFY(body.contains("sender_id") && body.value("sender_id").isNull());
    // Needs its own wait: the node records the PATCH before the window has its answer. A command
    // without failures reports in this label and opens no dialog.
    QTRY_COMPARE(window.findChild<QLabel *>(QStringLiteral("plantCommandStatus"))->text(),
                 QStringLiteral("1 receiver(s) switched off."));
    QVERIFY(modals.seen().isEmpty());
}

void tst_PlantWindow::oneCommandAtATime()
{
    PatchNodes nodes;
    // Keeps the command running long enough to see the buttons locked before the answer arrives.
    nodes.rx.delayAnswers(300);
    PlantWindow window(&nodes.plant);
    QPushButton otherWindowsConnect;
    // The window gets a function that lists buttons outside it, and locks and unlocks these
    // together with its own.
    window.setOtherCommandButtons(
        [&otherWindowsConnect] { return QList<QPushButton *> {&otherWindowsConnect}; });
    select(window.receiverView(), {nodes.receiver("Monitor A")});
    ModalCapture modals;
    auto *disconnect = window.findChild<QPushButton *>(QStringLiteral("plantDisconnectButton"));
    disconnect->click();
    // Checked before the event loop runs again, so the lock has to be in place by the time click()
    // returns. Otherwise a second command could slip in.
    QVERIFY(!otherWindowsConnect.isEnabled());
    QVERIFY(!disconnect->isEnabled());
    QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("plantConnectButton"))->isEnabled());
    QTRY_VERIFY(otherWindowsConnect.isEnabled());
    // No wait of its own: both windows' buttons must be free again together.
    QVERIFY(disconnect->isEnabled());
    QCOMPARE(nodes.patches().size(), 1);
}

// The other window holds its own checks from a command's start to its end.
void tst_PlantWindow::commandTellsItsStartAndEnd()
{
    PatchNodes nodes;
    nodes.rx.delayAnswers(300);
    PlantWindow window(&nodes.plant);
    // Both spies have to exist before the click, because commandStarted is emitted within it.
    QSignalSpy started(&window, &PlantWindow::commandStarted);
    QSignalSpy ended(&window, &PlantWindow::commandEnded);
    select(window.receiverView(), {nodes.receiver("Monitor A")});
    ModalCapture modals;
    auto *disconnect = window.findChild<QPushButton *>(QStringLiteral("plantDisconnectButton"));
    disconnect->click();
    QCOMPARE(started.count(), 1);
    // The node has not answered yet, so the command cannot have ended.
    QCOMPARE(ended.count(), 0);
    QTRY_COMPARE(ended.count(), 1);
    // Unlocked by then.
    QVERIFY(disconnect->isEnabled());
    QCOMPARE(nodes.patches().size(), 1);
    // Checked again at the end, so that a second start during the command would show.
    QCOMPARE(started.count(), 1);
}

QTEST_MAIN(tst_PlantWindow)
#include "tst_plantwindow.moc"
