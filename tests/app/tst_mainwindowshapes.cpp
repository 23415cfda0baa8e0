/*
 * Runs one scenario over a table of node shapes, once with the nodes discovered and once with
 * their addresses typed in. A row carries the shape, the texts that the status lines must show
 * before, during and after a connection, and a refusal text that, when not empty, sends the
 * scenario down its short branch. The scenario starts two simulated nodes, takes the first as
 * sender and the second as receiver, waits until both lights are on and then clicks the buttons.
 * The dialogs that open are recorded, so a click that must stay silent is checked by an unchanged
 * record count.
 */
#include "app/mainwindow.h"

#include "nmos/devicecontrols.h"
#include "simnode.h"
#include "simulator.h"
#include "support/mainwindowaccess.h"
#include "support/modalcapture.h"
#include "support/simplant.h"
#include "widgets/elidedlabel.h"
#include "widgets/lightindicator.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

// The shape column of the table stores its cells by meta type, so addColumn and QFETCH need
// NodeShape registered as one.
Q_DECLARE_METATYPE(NodeShape)

namespace {

// Expected on both status lines in the v1.1 rows, whether connected or not.
const QString notReported
    = QStringLiteral("The node does not report what it is connected to (Node API v1.1)");

// The line is looked up by object name and the callers use the result at once, so the window must
// keep the names txStatus and rxStatus.
ElidedLabel *statusLine(MainWindow &window, bool tx)
{
    return window.findChild<ElidedLabel *>(tx ? QStringLiteral("txStatus")
                                              : QStringLiteral("rxStatus"));
}

// Picks the node's entry with this label, marked or not.
bool pick(QComboBox *combo, const QString &address, const QString &label)
{
    const int index = combo->findText(QStringLiteral("(%1-%2)").arg(address, label),
                                      Qt::MatchContains | Qt::MatchCaseSensitive);
    // Index -1 would clear the current choice, so a miss changes nothing and the caller can simply
    // try again.
    if (index >= 0)
        combo->setCurrentIndex(index);
    return index >= 0;
}

} // namespace

// Connect, Disconnect, both Show SDP and the status lines against simulated nodes shaped as
// field devices are: found by discovery or typed in by address.
class tst_MainWindowShapes : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
};

// Six shapes in two modes give twelve rows. Each shape variable differs from the default in one
// field, so a failing row points at that field.
void tst_MainWindowShapes::commands_data()
{
    QTest::addColumn<NodeShape>("shape");
    QTest::addColumn<bool>("typed");
    // The receiver row's line once connected; %1 the sending node as the lists name it.
    QTest::addColumn<QString>("receiving");
    QTest::addColumn<QString>("notReceiving");
    QTest::addColumn<QString>("sending");
    QTest::addColumn<QString>("refusal"); // empty: every command works

    const QString all = QStringLiteral("Receiving Video 1 from %1 (video, audio, data)");
    const QString sending = QStringLiteral("Sending (video, audio, data)");
    NodeShape ownPort;
    // For values from 0 up, commands() first makes sure that the connection port really differs
    // from the node's port.
    ownPort.connectionPort = 0;
    NodeShape v1_2;
    v1_2.nodeApiVersions = QStringList {QStringLiteral("v1.2")};
    NodeShape v1_1;
    // The order matters: the discovery branch announces the last version in the list, here v1.1.
    v1_1.nodeApiVersions = QStringList {QStringLiteral("v1.0"), QStringLiteral("v1.1")};
    NodeShape noArrays;
    noArrays.deviceArrays = false;
    NodeShape noControl;
    noControl.connectionControl = false;
    for (const bool typed : {false, true}) {
        const QByteArray mode = typed ? "typed_" : "discovered_";
        QTest::newRow(mode + "plain")
            << NodeShape() << typed << all << "Not receiving" << sending << QString();
        QTest::newRow(mode + "connection_own_port")
            << ownPort << typed << all << "Not receiving" << sending << QString();
        QTest::newRow(mode + "node_api_v1_2_only")
            << v1_2 << typed << all << "Not receiving" << sending << QString();
        // The line reads the same before and after Connect in this row, so here the absence of
        // messages and the SDP dialogs tell that the commands worked.
        QTest::newRow(mode + "node_api_v1_1")
            << v1_1 << typed << notReported << notReported << notReported << QString();
        QTest::newRow(mode + "empty_device_arrays")
            << noArrays << typed << all << "Not receiving" << sending << QString();
        // %1 stands for the receiver's address, filled in by commands(). The run returns before it
        // would compare the receiving and sending texts.
        QTest::newRow(mode + "error_controls_without_connection_api")
            << noControl << typed << "Not receiving"
            << "Not receiving"
            << "Not sending"
            << "The receiver is not controllable.\n\n%1: The device names no Connection API";
    }
}

void tst_MainWindowShapes::commands()
{
    QFETCH(NodeShape, shape);
    QFETCH(bool, typed);
    QFETCH(QString, receiving);
    QFETCH(QString, notReceiving);
    QFETCH(QString, sending);
    QFETCH(QString, refusal);

    SimOptions options = testNodes(2, QStringLiteral("studio"));
    options.shape = shape;
    // Declared before the window and so destroyed after it: the simulator is still there while the
    // window shuts down.
    const std::unique_ptr<Simulator> simulator = startedSimulator(options);
    QVERIFY(simulator);
    const SimNode *tx = simulator->nodes().at(0);
    const SimNode *rx = simulator->nodes().at(1);
    if (shape.connectionPort >= 0)
        QVERIFY(tx->connectionPort() != tx->port());

    MainWindow window;
    MainWindowAccess access(window);
    if (typed) {
        access.txCombo()->setEditText(tx->address());
        access.rxCombo()->setEditText(rx->address());
        access.settleChecks();
    } else {
        const QString version = shape.nodeApiVersions.last();
        for (const SimNode *node : {tx, rx})
            access.mdnsDeviceFound(
                node->config().label,
                QUrl(
                    QStringLiteral("http://%1/x-nmos/node/%2/self").arg(node->address(), version)));
        // Entries turn up some time after the announcement, so the pick is repeated until it finds
        // one and selects it.
        QTRY_VERIFY(pick(access.txCombo(), tx->address(), QStringLiteral("Video 1")));
        QTRY_VERIFY(pick(access.rxCombo(), rx->address(), QStringLiteral("Video 1")));
        // Not controllable is told in the entry's text, before anything is tried.
        QCOMPARE(access.rxCombo()->currentText().endsWith(notControllableMark), !refusal.isEmpty());
        QCOMPARE(access.txCombo()->currentText().endsWith(notControllableMark), !refusal.isEmpty());
    }
    QTRY_VERIFY(access.txLight()->isOn());
    QTRY_VERIFY(access.rxLight()->isOn());
    // Waiting for the idle text first means that a later change of the line comes from the Connect
    // click.
    QTRY_COMPARE(statusLine(window, false)->fullText(), notReceiving);

    ModalCapture modals;
    access.connectButton()->click();
    // All three commands must give the same reason under their own titles, in click order, and
    // name the receiver, even for Connect.
    if (!refusal.isEmpty()) {
        const QString text = refusal.arg(rx->address());
        access.disconnectButton()->click();
        access.rxSdpButton()->click();
        QCOMPARE(modals.seen(),
                 (QList<ModalRecord> {messageBox("warning", "Connect", text),
                                      messageBox("warning", "Disconnect", text),
                                      messageBox("warning", "SDP", text)}));
        QTRY_COMPARE(statusLine(window, false)->fullText(), notReceiving);
        return;
    }
    // value(0) gives a default record for an empty list, where at(0) would assert if the
    // description is evaluated although the check passes.
    QVERIFY2(modals.seen().isEmpty(), qPrintable(modals.seen().value(0).text));
    // A typed node is not listed: the line names it by its address.
    QTRY_COMPARE(statusLine(window, false)->fullText(),
                 receiving.arg(typed ? tx->address() : tx->config().label));
    QTRY_COMPARE(statusLine(window, true)->fullText(), sending);

    access.txSdpButton()->click();
    access.rxSdpButton()->click();
    QCOMPARE(modals.seen().size(), 2);
    for (const ModalRecord &shown : modals.seen()) {
        QCOMPARE(shown.kind, QStringLiteral("SdpDialog"));
        // A session description begins with v=0, so the dialog must hold three of them, for the
        // sender as well as the receiver.
        QVERIFY2(shown.text.count(QStringLiteral("v=0")) == 3, qPrintable(shown.text));
    }

    access.disconnectButton()->click();
    // Still the two SDP dialogs: Disconnect opened no message.
    QCOMPARE(modals.seen().size(), 2);
    QTRY_COMPARE(statusLine(window, false)->fullText(), notReceiving);
}

QTEST_MAIN(tst_MainWindowShapes)
#include "tst_mainwindowshapes.moc"
