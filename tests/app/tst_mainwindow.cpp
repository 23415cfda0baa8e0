/*
 * Tests the main window as a whole: its layout, the address checks behind the two endpoint rows,
 * the stored texts, the start of discovery and the plant window. MainWindowAccess reaches the
 * window's widgets and waits for its checks and merges, while FakeNode answers the requests and
 * records them. Most check tests follow one path: text enters a box, the node's versions and list
 * are asked for, and the light, the stored setting and the request count are compared. Settings
 * outlive a window, so they are cleared before every test.
 */
#include "app/mainwindow.h"

#include "app/endpointchoice.h"
#include "discovery/nmosmdnsbrowser.h"
#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/logcapture.h"
#include "support/mainwindowaccess.h"
#include "support/modalcapture.h"
#include "support/nodefixture.h"
#include "support/plantfixture.h"
#include "widgets/lightindicator.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {
// Used both to set up answers and to compare recorded targets, so the trailing slash has to stay.
const QByteArray sendersPath = "/x-nmos/node/v1.3/senders/";
const QByteArray receiversPath = "/x-nmos/node/v1.3/receivers/";

// The lists that the status line of a row reads from its node after a check it answered.
QList<QByteArray> statusReads(bool tx)
{
    // Two reads for a transmitter, one for a receiver. Tests that count requests add this list's
    // size to those of the check itself.
    if (tx)
        return {"GET /x-nmos/node/v1.3/senders/", "GET /x-nmos/node/v1.3/flows/"};
    return {"GET " + receiversPath};
}

// Works on its own copy. Used where requests may arrive in any order and only the set of them
// matters.
QList<QByteArray> sorted(QList<QByteArray> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Turns a button row into a list of texts that one compare can check, order and grouping included.
// A spacer's item has no widget, so the cast gives null and the second branch marks it; a widget
// that is not a button adds nothing.
QStringList buttonTexts(QLayout *layout)
{
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
            texts.append(button->text());
        else if (layout->itemAt(i)->spacerItem())
            texts.append(QStringLiteral("|stretch|"));
    }
    return texts;
}
// Whether the window's discovery browser existed at its first paint.
class FirstPaintWatch : public QObject
{
public:
    // The filter sees an event before the window handles it, so the state is noted before the
    // window's own painting starts.
    explicit FirstPaintWatch(QWidget *window) : window(window) { window->installEventFilter(this); }

    bool painted = false;
    bool discoveryAtPaint = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Later paints are left out by the painted flag, so discoveryAtPaint keeps the state of
        // the first one.
        if (watched == window && event->type() == QEvent::Paint && !painted) {
            painted = true;
            discoveryAtPaint = window->findChild<NMOSMdnsBrowser *>() != nullptr;
        }
        // Passes the event on. Returning true would swallow the paint.
        return false;
    }

private:
    // Not owned. The tests declare the watch after the window, so the watch is destroyed first.
    QWidget *window;
};
} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void widgetTree();
    void endpointRows_data();
    void endpointRows();

    void check_data();
    void check();
    void checkProbesSelectedRecord_data();
    void checkProbesSelectedRecord();
    void staleCheckLeavesLightAndSettings_data();
    void staleCheckLeavesLightAndSettings();

    void typingChecksOnlyWholeAddress_data();
    void typingChecksOnlyWholeAddress();
    void pickChecksAtOnce();

    void selectionReaders();

    void discoveryStartsAfterFirstPaint_data();
    void discoveryStartsAfterFirstPaint();
    void storedTextsCheckedAfterFirstPaint();
    void storedEntryTextAwaitsItsEntry();
    void plantButtonOpensOneWindow();
    void plantCommandsWaitForTheWindows();
    void plantListsTheTypedNode();

private:
    // What differs between the transmitter and receiver rows, so that one test body serves both:
    // the widgets, the list path a check asks for and the settings key that keeps the text.
    struct Side
    {
        QComboBox *combo;
        LightIndicator *light;
        QByteArray path;
        QString key;
    };
    static Side side(MainWindowAccess &access, bool tx);
};

// Qt Test calls this before each test function and each of its data rows. Without it, a text
// stored by one row would fill the box of the next window and be checked there.
void tst_MainWindow::init()
{
    QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck")).clear();
}

tst_MainWindow::Side tst_MainWindow::side(MainWindowAccess &access, bool tx)
{
    if (tx)
        return {access.txCombo(), access.txLight(), sendersPath, QStringLiteral("lastTxIp")};
    return {access.rxCombo(), access.rxLight(), receiversPath, QStringLiteral("lastRxIp")};
}

void tst_MainWindow::widgetTree()
{
    MainWindow window;
    MainWindowAccess access(window);
    QCOMPARE(window.windowTitle(), QStringLiteral("VelmoraPatchdeck - www.velmora.example"));

    // The cast gives null for any other layout class, and the check below stops the test before
    // the pointer is used.
    auto *layout = qobject_cast<QVBoxLayout *>(window.centralWidget()->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(16, 16, 16, 16));
    QCOMPARE(layout->spacing(), 12);
    // Each endpoint row has its status line under it.
    QCOMPARE(layout->itemAt(0)->widget(), access.txCombo()->parentWidget());
    QCOMPARE(layout->itemAt(1)->widget()->objectName(), QStringLiteral("txStatus"));
    QCOMPARE(layout->itemAt(2)->widget(), access.rxCombo()->parentWidget());
    QCOMPARE(layout->itemAt(3)->widget()->objectName(), QStringLiteral("rxStatus"));
    // A fixed gap of 8 pixels between the endpoint rows and the buttons, on top of the layout's
    // own spacing.
    QCOMPARE(layout->itemAt(4)->spacerItem()->sizeHint().height(), 8);
    QWidget *buttonRow = layout->itemAt(5)->widget();
    QVERIFY(buttonRow);
    // The registry's status line under the buttons.
    QCOMPARE(layout->itemAt(6)->widget()->objectName(), QStringLiteral("registryStatus"));
    QVERIFY(layout->itemAt(7)->spacerItem());
    QCOMPARE(buttonRow->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(buttonRow->layout()->spacing(), 8);
    QCOMPARE(buttonTexts(buttonRow->layout()),
             QStringList({"Add Device", "Remove Device", "|stretch|", "Connect (Tx->Rx)",
                          "Disconnect Rx", "|stretch|", "Registry\u2026", "Plant\u2026", "Browse",
                          "About"}));
    QVERIFY(!access.txLight()->isOn());
    QVERIFY(!access.rxLight()->isOn());
}

void tst_MainWindow::endpointRows_data()
{
    QTest::addColumn<bool>("tx");
    QTest::addColumn<QString>("label");
    QTest::newRow("transmitter") << true << "Transmitter IP";
    QTest::newRow("receiver") << false << "Receiver IP";
}

void tst_MainWindow::endpointRows()
{
    QFETCH(bool, tx);
    QFETCH(QString, label);
    MainWindow window;
    MainWindowAccess access(window);
    QComboBox *combo = tx ? access.txCombo() : access.rxCombo();
    // The row is reached through the box's parent widget, whose layout holds label, box, light and
    // button in that order.
    QLayout *row = combo->parentWidget()->layout();

    QCOMPARE(row->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(row->spacing(), 8);
    QCOMPARE(row->count(), 4);
    QCOMPARE(qobject_cast<QLabel *>(row->itemAt(0)->widget())->text(), label);
    QCOMPARE(row->itemAt(1)->widget(), combo);
    QCOMPARE(row->itemAt(2)->widget(), tx ? access.txLight() : access.rxLight());
    auto *sdpButton = qobject_cast<QPushButton *>(row->itemAt(3)->widget());
    QCOMPARE(sdpButton, tx ? access.txSdpButton() : access.rxSdpButton());
    QCOMPARE(sdpButton->text(), QStringLiteral("Show SDP\u2026"));
    // stretch() belongs to the box layout classes, not to QLayout, hence the cast. Index 1 is the
    // combo box, which takes the spare width.
    QCOMPARE(static_cast<QHBoxLayout *>(row)->stretch(1), 1);
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->minimumWidth(), 660);
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(combo->lineEdit()->placeholderText(), QStringLiteral("e.g. 10.0.0.2"));
}

void tst_MainWindow::check_data()
{
    QTest::addColumn<bool>("tx");
    QTest::addColumn<QString>("typed"); // %1: the fake node's address
    QTest::addColumn<int>("replyStatus");
    QTest::addColumn<bool>("expectedLight");
    QTest::addColumn<QString>("expectedStored"); // empty: nothing stored
    QTest::addColumn<int>("expectedRequests");

    // The same five cases run for both sides, told apart by the prefix in the row name.
    for (const bool tx : {true, false}) {
        const QByteArray prefix = tx ? "tx_" : "rx_";
        // A new node is first asked which Node API versions it serves.
        QTest::newRow(prefix + "address") << tx << "%1" << 200 << true << "%1" << 2;
        // The request goes to the part before the first space, but the whole text is stored,
        // double space included.
        QTest::newRow(prefix + "host_before_first_space")
            << tx << "%1 studio A  camera" << 200 << true << "%1 studio A  camera" << 2;
        // Blanks and tabs around the text are dropped before it is stored.
        QTest::newRow(prefix + "trimmed") << tx << "  %1 \t" << 200 << true << "%1" << 2;
        // The node was reached, so both requests count, but a failing list leaves the light off
        // and stores nothing.
        QTest::newRow(prefix + "error_404") << tx << "%1" << 404 << false << "" << 2;
        // Nothing but blanks gives no host, so no request is sent at all.
        QTest::newRow(prefix + "blank") << tx << "   " << 200 << false << "" << 0;
    }
}

void tst_MainWindow::check()
{
    QFETCH(bool, tx);
    QFETCH(QString, typed);
    QFETCH(int, replyStatus);
    QFETCH(bool, expectedLight);
    QFETCH(QString, expectedStored);
    QFETCH(int, expectedRequests);

    FakeNode node;
    MainWindow window;
    MainWindowAccess access(window);
    const Side s = side(access, tx);
    node.respondJson("GET", s.path, "[{\"id\":\"a\"}]", replyStatus);

    // Fills in the fake node's address, whose port is not known before the node runs.
    // settleChecks() has to come before the results are compared.
    s.combo->setEditText(typed.arg(node.address()));
    access.settleChecks();

    QCOMPARE(s.light->isOn(), expectedLight);
    QCOMPARE(access.settings()->value(s.key).toString(), expectedStored.arg(node.address()));
    // A direct compare, not a waiting one: an answered check is followed by the status line's
    // reads, and waiting would let them add to the 2 counted here.
    QCOMPARE(node.requests().size(), expectedRequests);
    // For a transmitter this also shows that a check asks for the senders list but not for the
    // flows.
    for (const HttpRequest &request : node.requests())
        QVERIFY(request.target == s.path || request.target == "/x-nmos/node/");
}

void tst_MainWindow::checkProbesSelectedRecord_data()
{
    QTest::addColumn<bool>("tx");
    QTest::addColumn<QString>("typed"); // typed over the entry; %1: the other node's address
    QTest::addColumn<bool>("expectedLight");
    QTest::addColumn<int>("entryNodeRequests");
    QTest::addColumn<int>("otherNodeRequests");

    for (const bool tx : {true, false}) {
        const QByteArray prefix = tx ? "tx_" : "rx_";
        // Each node's first check asks for its versions too.
        QTest::newRow(prefix + "entry_shown") << tx << QString() << true << 2 << 0;
        // The entry's node keeps its 2 requests from the pick, and the typed node gets 2 of its
        // own.
        QTest::newRow(prefix + "typed_other_node") << tx << "%1" << true << 2 << 2;
        // This text cannot be used as an address: neither node is asked again and the light goes
        // off.
        QTest::newRow(prefix + "error_typed_not_an_address") << tx << "%1/x?y=" << false << 2 << 0;
    }
}

// A listed record counts while the box shows its text; text typed over it names the node.
void tst_MainWindow::checkProbesSelectedRecord()
{
    QFETCH(bool, tx);
    QFETCH(QString, typed);
    QFETCH(bool, expectedLight);
    QFETCH(int, entryNodeRequests);
    QFETCH(int, otherNodeRequests);
    FakeNode node;
    FakeNode other;
    MainWindow window;
    MainWindowAccess access(window);
    const Side s = side(access, tx);
    node.respondJson("GET", s.path, "[{\"id\":\"a\"}]");
    other.respondJson("GET", s.path, "[{\"id\":\"b\"}]");

    // The same text serves as the entry's text, the record's display text and the stored setting
    // expected below.
    const QString display = QStringLiteral("Studio A (%1-Cam1)").arg(node.address());
    QVariant record;
    if (tx)
        record = QVariant::fromValue(SenderConnection {"s1", "Cam1", "", node.address(), display});
    else
        record = QVariant::fromValue(ReceiverConnection {"r1", "Cam1", node.address(), display});
    // The pick is checked first in every row, so each case starts from a lit light and a known
    // request count.
    s.combo->addItem(display, record);
    s.combo->setCurrentIndex(0); // the operator picks it
    access.settleChecks();
    QVERIFY(s.light->isOn());
    QCOMPARE(access.settings()->value(s.key).toString(), display);
    // A check that was answered is followed by the status line's reads.
    const int reads = statusReads(tx).size();
    // Waits until the status reads have arrived, so that they cannot blur the counts after the
    // next edit. That makes 4 requests for a transmitter and 3 for a receiver.
    QTRY_COMPARE(node.requests().size(), 2 + reads);

    // An empty typed text means that the entry stays as picked.
    if (!typed.isEmpty()) {
        s.combo->setEditText(typed.arg(other.address()));
        access.settleChecks();
    }
    QCOMPARE(s.light->isOn(), expectedLight);
    // The entry's node must see nothing more once another text covers its entry. The other node
    // gets status reads only if its check was expected to reach it.
    QTRY_COMPARE(node.requests().size(), entryNodeRequests + reads);
    QTRY_COMPARE(other.requests().size(), otherNodeRequests + (otherNodeRequests > 0 ? reads : 0));
}

void tst_MainWindow::staleCheckLeavesLightAndSettings_data()
{
    QTest::addColumn<bool>("tx");
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<int>("secondStatus");
    QTest::addColumn<bool>("expectedLight");

    // Here the late answer is the good one: the fast 404 has already put the light out, and the
    // slow 200 must neither light it again nor store its address.
    QTest::newRow("tx_slow_ok_then_failing") << true << 200 << 404 << false;
    // The reverse case: the fast answer lights the row, and the slow 404 must not put it out.
    QTest::newRow("tx_slow_failing_then_ok") << true << 404 << 200 << true;
    QTest::newRow("rx_slow_ok_then_failing") << false << 200 << 404 << false;
}

// Typing while a probe waits starts a nested check that finishes first; the older check,
// finishing last, must not overwrite what the newer text gave.
void tst_MainWindow::staleCheckLeavesLightAndSettings()
{
    QFETCH(bool, tx);
    QFETCH(int, firstStatus);
    QFETCH(int, secondStatus);
    QFETCH(bool, expectedLight);

    FakeNode slowNode;
    FakeNode fastNode;
    MainWindow window;
    MainWindowAccess access(window);
    const Side s = side(access, tx);
    // The 600 ms delay keeps the first check waiting well past the edit at 100 ms.
    HttpResponse slow = HttpResponse::json("[{\"id\":\"a\"}]", firstStatus);
    slow.delayMs = 600;
    slowNode.respond("GET", s.path, slow);
    fastNode.respondJson("GET", s.path, "[{\"id\":\"b\"}]", secondStatus);

    // Set up before settleChecks(), because the second text has to arrive from the event loop
    // while that call is still waiting for the first check.
    QTimer::singleShot(100, &window, [&] { s.combo->setEditText(fastNode.address()); });
    s.combo->setEditText(slowNode.address());
    access.settleChecks();

    // The versions and the list each.
    QCOMPARE(slowNode.requests().size(), 2);
    // Besides its check, a node that answered gets the status line's reads.
    QTRY_COMPARE(fastNode.requests().size(), 2 + (expectedLight ? statusReads(tx).size() : 0));
    QCOMPARE(s.combo->currentText(), fastNode.address());
    QCOMPARE(s.light->isOn(), expectedLight);
    // The slow node's address must not be stored in any row. When the newer text failed, the
    // setting stays empty.
    QCOMPARE(access.settings()->value(s.key).toString(),
             expectedLight ? fastNode.address() : QString());
}

void tst_MainWindow::typingChecksOnlyWholeAddress_data()
{
    QTest::addColumn<bool>("tx");
    QTest::newRow("tx") << true;
    QTest::newRow("rx") << false;
}

// Partial texts ("1", "127.", "127.0.0.1:4", ...) are other hosts and ports: none of them
// may be asked, only the address once it has been typed in full.
void tst_MainWindow::typingChecksOnlyWholeAddress()
{
    QFETCH(bool, tx);
    FakeNode node;
    MainWindow window;
    MainWindowAccess access(window);
    const Side s = side(access, tx);
    // The answer is ready before the first key, so a check that came too early would be answered
    // and counted.
    node.respondJson("GET", s.path, "[{\"id\":\"a\"}]");
    // Created before the typing, so that it holds the warnings of the whole test.
    LogCapture log;

    // Goes key by key into the line edit with 10 ms between keys, so every partial text appears in
    // the box for a moment while events are handled.
    QTest::keyClicks(s.combo->lineEdit(), node.address(), Qt::NoModifier, 10);

    QTRY_VERIFY(s.light->isOn());
    // One check, then the status line's reads; the lists' reads leave in any order.
    QTRY_COMPARE(
        sorted(node.requestLines()),
        sorted(QList<QByteArray>({"GET /x-nmos/node/", "GET " + s.path}) + statusReads(tx)));
    // The fake node sees only what is sent to its own address. A request to a partial address
    // would go elsewhere, so the log is checked for its failure.
    QVERIFY2(log.messages(QtWarningMsg).isEmpty(),
             qPrintable(log.messages(QtWarningMsg).join('\n')));
}

// A pick from the list is checked at once, without waiting for the text to settle.
void tst_MainWindow::pickChecksAtOnce()
{
    FakeNode node;
    MainWindow window;
    MainWindowAccess access(window);
    node.respondJson("GET", sendersPath, "[{\"id\":\"a\"}]");
    QComboBox *combo = access.txCombo();
    // Gives the key press an entry to start from, so that moving down is a real change of choice.
    combo->addItem(QStringLiteral("- pick one -"));
    const QString display = QStringLiteral("Studio A (%1-Cam1)").arg(node.address());
    combo->addItem(
        display, QVariant::fromValue(SenderConnection {"s1", "Cam1", "", node.address(), display}));
    combo->setCurrentIndex(0);
    // Whatever the first entry sets off must be over before the pick, so that the counts below
    // belong to the pick alone.
    access.settleChecks();

    // A key press on the box counts as the operator's choice and emits activated(), which
    // setCurrentIndex() called from code does not.
    QTest::keyClick(combo, Qt::Key_Down);

    QCOMPARE(combo->currentText(), display);
    // Compared without settleChecks(): the versions and the list must have been asked for and
    // answered by the time the key press returns.
    QCOMPARE(node.requests().size(), 2);
    QVERIFY(access.txLight()->isOn());
}

// Steps through what EndpointChoice::of() reads from a box: an empty box, typed text, a chosen
// record, text typed over that record and an entry whose data is no record.
void tst_MainWindow::selectionReaders()
{
    MainWindow window;
    MainWindowAccess access(window);
    QComboBox *tx = access.txCombo();
    QComboBox *rx = access.rxCombo();

    QCOMPARE(EndpointChoice::of(tx).nodeAddress, QString());
    QCOMPARE(EndpointChoice::of(tx).resourceId, QString());

    // Typed text gives its address without the surrounding blanks, and no resource id, since no
    // entry stands behind it.
    tx->setEditText(QStringLiteral("  10.0.0.9:80 "));
    QCOMPARE(EndpointChoice::of(tx).nodeAddress, QStringLiteral("10.0.0.9:80"));
    QCOMPARE(EndpointChoice::of(tx).resourceId, QString());

    tx->addItem("Node (10.0.0.2:80-Cam1)",
                QVariant::fromValue(SenderConnection {"s1", "Cam1", "", "10.0.0.2:80", "x"}));
    // The record counts even though its own display text is just x, so the shown text is not
    // measured against that field.
    tx->setCurrentIndex(0);
    QCOMPARE(EndpointChoice::of(tx).nodeAddress, QStringLiteral("10.0.0.2:80"));
    QCOMPARE(EndpointChoice::of(tx).resourceId, QStringLiteral("s1"));
    // The typed text no longer matches the entry, so the record's id must not be used. The address
    // is the first word.
    tx->setEditText(QStringLiteral("10.0.0.7 typed over"));
    QCOMPARE(EndpointChoice::of(tx).nodeAddress, QStringLiteral("10.0.0.7"));
    QCOMPARE(EndpointChoice::of(tx).resourceId, QString());

    rx->addItem("Node (10.0.0.3:80-Mon1)",
                QVariant::fromValue(ReceiverConnection {"r1", "Mon1", "10.0.0.3:80", "x"}));
    rx->addItem("plain item", QStringLiteral("not a record"));
    rx->setCurrentIndex(0);
    QCOMPARE(EndpointChoice::of(rx).nodeAddress, QStringLiteral("10.0.0.3:80"));
    QCOMPARE(EndpointChoice::of(rx).resourceId, QStringLiteral("r1"));
    // Data of another type is not taken for a record. The entry is then read like typed text,
    // which cuts plain item down to plain.
    rx->setCurrentIndex(1);
    QCOMPARE(EndpointChoice::of(rx).nodeAddress, QStringLiteral("plain"));
    QCOMPARE(EndpointChoice::of(rx).resourceId, QString());
}

void tst_MainWindow::discoveryStartsAfterFirstPaint_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("onScreen");
    QTest::newRow("never_shown") << false << false;
    QTest::newRow("shown") << true << true;
    // Shown but never painted (as a window shown minimised may be): it starts all the same.
    QTest::newRow("shown_without_paint") << true << false;
}

// The multicast sockets and browsers are made once the window has painted, so that they do
// not hold up its first paint; a window that is not shown or does not paint still discovers.
void tst_MainWindow::discoveryStartsAfterFirstPaint()
{
    QFETCH(bool, show);
    QFETCH(bool, onScreen);
    MainWindow window;
    FirstPaintWatch watch(&window);
    // The constructor must not create the browser itself. No event loop has run yet, so a start
    // that is merely queued does not show here.
    QVERIFY(!window.findChild<NMOSMdnsBrowser *>());
    // With updates disabled Qt sends the window no paint events, which plays the case of a window
    // that is shown but does not paint.
    if (!onScreen)
        window.setUpdatesEnabled(false);
    if (show)
        window.show();
    QTRY_VERIFY(window.findChild<NMOSMdnsBrowser *>());
    // Confirms that the row produced the situation it is named for. Without a paint,
    // discoveryAtPaint keeps its initial false.
    QCOMPARE(watch.painted, onScreen);
    QVERIFY(!watch.discoveryAtPaint);
}

// The boxes start with the texts that last answered; their checks wait for the first paint.
void tst_MainWindow::storedTextsCheckedAfterFirstPaint()
{
    FakeNode tx;
    FakeNode rx;
    tx.respondJson("GET", sendersPath, R"([{"id":"a"}])");
    rx.respondJson("GET", receiversPath, R"([{"id":"b"}])");
    // Written before the window is made, since the boxes must show these texts straight after
    // construction. QSettings objects for the same organisation and application share their values
    // within a process, so no sync() is needed.
    QSettings store(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck"));
    store.setValue("lastTxIp", tx.address());
    // The words after the address stay in the box, while the check asks only the address before
    // the first space.
    store.setValue("lastRxIp", rx.address() + " studio B");
    MainWindow window;
    MainWindowAccess access(window);
    // Installed before show(), or the first paint could be missed.
    FirstPaintWatch watch(&window);
    QCOMPARE(access.txCombo()->currentText(), tx.address());
    QCOMPARE(access.rxCombo()->currentText(), rx.address() + " studio B");
    bool paintedBeforeCheck = false;
    // Notes the paint state when a request reaches the transmitter node. The variable starts as
    // false, so the test also fails if no request comes.
    connect(&tx, &FakeNode::requestReceived, this, [&] { paintedBeforeCheck = watch.painted; });
    window.show();
    QTRY_VERIFY(tx.requestLines().contains("GET " + sendersPath)
                && rx.requestLines().contains("GET " + receiversPath));
    QVERIFY(paintedBeforeCheck);
}

// An entry's text is awaited as that entry, never read as an address; once discovery lists
// the entry it is the box's choice.
void tst_MainWindow::storedEntryTextAwaitsItsEntry()
{
    FakeNode tx;
    NodeFixture("transmitter-node").serve(tx);
    // Has the form name (address-label) that a listed entry shows. The node's fixture must serve a
    // sender labelled Cam2 for the entry to turn up later.
    const QString entry = QStringLiteral("Studio Tx (%1-Cam2)").arg(tx.address());
    QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck"))
        .setValue("lastTxIp", entry);
    MainWindow window;
    MainWindowAccess access(window);
    QCOMPARE(access.txCombo()->currentText(), entry);
    QCOMPARE(EndpointChoice::of(access.txCombo()).problem(), QStringLiteral("Not listed yet."));
    // Discovery starts although this window is not shown. The light must still be off then, as the
    // awaited text has not been checked.
    QTRY_VERIFY(window.findChild<NMOSMdnsBrowser *>());
    QVERIFY(!access.txLight()->isOn());

    // Takes the place of a real announcement, handing over the node's name and the URL of its self
    // resource. Name, address and label together have to give exactly the stored text.
    access.mdnsDeviceFound(QStringLiteral("Studio Tx"),
                           QUrl(tx.url(QByteArray(nodeApiPath) + "/self")));
    // The node's lists are read and merged through the event loop, so the box is looked at only
    // after that has ended.
    access.settleMerges();
    QComboBox *box = access.txCombo();
    // Until now the box held plain text. A valid index shows that the new entry has become the
    // choice, and its check then lights the row.
    QVERIFY(box->currentIndex() >= 0);
    QCOMPARE(box->itemText(box->currentIndex()), entry);
    QTRY_VERIFY(access.txLight()->isOn());
}

void tst_MainWindow::plantButtonOpensOneWindow()
{
    MainWindow window;
    auto *button = window.findChild<QPushButton *>(QStringLiteral("plantButton"));
    QVERIFY(button);
    button->click();
    // Searches all top-level windows instead of asking the main window for its plant window, so a
    // second one would be counted too. Hidden windows are included in topLevelWidgets().
    const auto plantWindows = [] {
        QList<QWidget *> found;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->windowTitle() == QLatin1String("Plant"))
                found.append(widget);
        }
        return found;
    };
    QCOMPARE(plantWindows().size(), 1);
    QWidget *plant = plantWindows().constFirst();
    QVERIFY(plant->isVisible());
    QVERIFY(plant->isWindow());
    // Hiding keeps the window object. Comparing pointers after the second click shows that it was
    // reused and not built anew.
    plant->hide();
    button->click();
    // The same window again, shown.
    QCOMPARE(plantWindows(), QList<QWidget *>({plant}));
    QVERIFY(plant->isVisible());
}

// While the main window's disconnect waits for its node, the plant window's commands cannot
// start, and the other way round.
void tst_MainWindow::plantCommandsWaitForTheWindows()
{
    FakeNode node;
    // With no receivers there is nothing to disconnect, so the command ends with a message after
    // its read.
    node.respondJson("GET", receiversPath, "[]");
    // The delay of 300 ms leaves the command waiting when the timer fires at 100 ms.
    node.delayAnswers(300);
    MainWindow window;
    MainWindowAccess access(window);
    window.findChild<QPushButton *>(QStringLiteral("plantButton"))->click();
    QWidget *plant = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QLatin1String("Plant"))
            plant = widget;
    }
    QVERIFY(plant);
    auto *plantConnect = plant->findChild<QPushButton *>(QStringLiteral("plantConnectButton"));
    QVERIFY(plantConnect->isEnabled());
    access.rxCombo()->setEditText(node.address());
    // Starts as true, so the test fails if the timer does not fire during the command.
    bool enabledMeanwhile = true;
    QTimer::singleShot(100, plantConnect, [&] { enabledMeanwhile = plantConnect->isEnabled(); });
    // In place before the click, since a dialog opened during the command would otherwise wait for
    // an operator.
    const ModalCapture noReceiverFound;
    // click() returns when the command is over. The timer fires inside it because the wait for the
    // node keeps handling events.
    access.disconnectButton()->click();
    QVERIFY(!enabledMeanwhile);
    // The button must come back once the command has ended, even though it ended without success.
    QVERIFY(plantConnect->isEnabled());
}

// A typed node counts once its probe answered; the plant window reads its lists.
void tst_MainWindow::plantListsTheTypedNode()
{
    FakeNode node;
    const PlantFixture fixture(QStringLiteral("127.0.0.1:1"), node.address());
    const QJsonObject document = fixture.nodeDocument(QStringLiteral("studio-rx-1"));
    // The self resource is a single JSON object, while the lists below are arrays under paths with
    // a trailing slash.
    node.respondJson("GET", "/x-nmos/node/v1.3/self",
                     QJsonDocument(document.value("self").toObject()).toJson());
    for (const char *list : {"devices", "flows", "senders", "receivers"})
        node.respondJson("GET", QByteArray("/x-nmos/node/v1.3/") + list + '/',
                         QJsonDocument(document.value(QLatin1String(list)).toArray()).toJson());
    MainWindow window;
    MainWindowAccess access(window);
    // The plant window is opened before the address is typed, so its table has to take in a node
    // that arrives later.
    window.findChild<QPushButton *>(QStringLiteral("plantButton"))->click();
    QTableView *receivers = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QLatin1String("Plant"))
            receivers = widget->findChild<QTableView *>(QStringLiteral("receiverTable"));
    }
    QVERIFY(receivers);
    access.rxCombo()->setEditText(node.address());
    // The light shows that the probe was answered. The table fills afterwards from reads of its
    // own, so its row count is waited for separately.
    QTRY_VERIFY(access.rxLight()->isOn());
    QTRY_COMPARE(receivers->model()->rowCount(), 6);
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
