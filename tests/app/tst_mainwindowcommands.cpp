#include "app/mainwindow.h"

#include "app/plantwindow.h"
#include "discovery/browserwindow.h"
#include "support/modalcapture.h"
#include "support/patchbench.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// The window's commands: one at a time, nothing waits on top of one, and the keyboard.
class tst_MainWindowCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void nothingStartsDuringConnect();
    void checkWaitsForCommandEnd();
    void checkWaitsForPlantCommandEnd();
    void focusBackOnPressedButton_data();
    void focusBackOnPressedButton();
    void tabFollowsLayout();

private:
    static QList<QPushButton *> buttons(MainWindow &window);
};

void tst_MainWindowCommands::init()
{
    QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck")).clear();
}

QList<QPushButton *> tst_MainWindowCommands::buttons(MainWindow &window)
{
    QList<QPushButton *> found;
    for (const char *name :
         {"txSdpButton", "rxSdpButton", "addDeviceButton", "removeDeviceButton", "connectButton",
          "disconnectButton", "registryButton", "plantButton", "browseButton", "aboutButton"})
        found.append(window.findChild<QPushButton *>(QLatin1String(name)));
    return found;
}

// Each button that opens a dialog or a window is clicked while a connect waits for the
// receiver: none opens anything, and the connect's PATCHes follow each other as the node
// answers them.
void tst_MainWindowCommands::nothingStartsDuringConnect()
{
    PatchBench bench;
    bench.access.manualDeviceStore()->add({QStringLiteral("192.0.2.1"), 80});
    bench.start("Cam1", "Mon1");
    constexpr int answerMs = 200;
    bench.rx.delayAnswers(answerMs);
    bench.access.expireAboutHideTimer();
    QElapsedTimer clock;
    QList<qint64> patchTimes;
    connect(&bench.rx, &FakeNode::requestReceived, this, [&](const HttpRequest &request) {
        if (request.method == "PATCH")
            patchTimes.append(clock.elapsed());
    });
    QStringList enabledDuringWait;
    QTimer::singleShot(answerMs / 2, &bench.window, [&] {
        for (QPushButton *button : buttons(bench.window)) {
            if (button->isEnabled())
                enabledDuringWait.append(button->objectName());
            button->click();
        }
    });

    ModalCapture modals;
    clock.start();
    bench.access.connectButton()->click();

    QCOMPARE(enabledDuringWait, QStringList());
    QCOMPARE(patchTimes.size(), 3);
    for (int i = 1; i < patchTimes.size(); ++i)
        QVERIFY2(patchTimes.at(i) - patchTimes.at(i - 1) < 3 * answerMs,
                 qPrintable(QStringLiteral("PATCH %1 came %2 ms after the one before")
                                .arg(i)
                                .arg(patchTimes.at(i) - patchTimes.at(i - 1))));
    // The connect's own report, and nothing else.
    QVERIFY(modals.seen().size() <= 1);
    QVERIFY(!bench.access.aboutPanel()->isVisible());
    QVERIFY(QApplication::topLevelWidgets().count() == 2); // the window and the About panel
    for (QPushButton *button : buttons(bench.window))
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
}

// A box edited while a connect waits is checked once the connect has ended, not inside it.
void tst_MainWindowCommands::checkWaitsForCommandEnd()
{
    PatchBench bench;
    bench.start("Cam1", "Mon1");
    bench.rx.delayAnswers(200);
    const auto sendersAsked
        = [&bench] { return bench.tx.requestLines().count("GET /x-nmos/node/v1.3/senders/"); };
    int before = -1;
    int after = -1;
    QTimer::singleShot(100, &bench.window, [&] {
        PatchBench::typeAddress(bench.access.txCombo(), bench.tx.address());
        before = sendersAsked();
        bench.access.settleChecks();
        after = sendersAsked();
    });
    ModalCapture modals;
    bench.access.connectButton()->click();

    QVERIFY(before >= 0);
    QCOMPARE(after, before);
    QCOMPARE(sendersAsked(), before);
    QTRY_VERIFY(sendersAsked() > before);
    QTRY_VERIFY(bench.access.txLight()->isOn());
}

// A box edited while a disconnect of the plant window waits is checked once that has ended.
void tst_MainWindowCommands::checkWaitsForPlantCommandEnd()
{
    PatchBench bench;
    bench.start("Cam1", "Mon1");
    // A node only the box names: nothing but the box's check asks it.
    FakeNode typed;
    NodeFixture(QStringLiteral("transmitter-node")).serve(typed);
    typed.respondJson("GET", "/x-nmos/node/", R"(["v1.3/"])");
    // The plant lists the receiver node's devices under its self's id.
    const QString rxNodeId
        = bench.rxNode.list("devices").first().toObject().value("node_id").toString();
    bench.rx.respondJson("GET", QByteArray(nodeApiPath) + "/self",
                         QJsonDocument(QJsonObject {{"id", rxNodeId}, {"label", "Studio Rx"}})
                             .toJson(QJsonDocument::Compact));
    bench.access.txCombo()->setEditText(QString());
    bench.access.settleChecks();
    bench.window.findChild<QPushButton *>(QStringLiteral("plantButton"))->click();
    PlantWindow *plant = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("plantWindow"))
            plant = qobject_cast<PlantWindow *>(widget);
    }
    QVERIFY(plant);
    QTRY_VERIFY(plant->receiverView()->model()->rowCount() > 0);
    plant->receiverView()->selectRow(0);
    auto *plantDisconnect
        = plant->findChild<QPushButton *>(QStringLiteral("plantDisconnectButton"));
    bool askedDuringCommand = false;
    connect(&typed, &FakeNode::requestReceived, this,
            [&] { askedDuringCommand = askedDuringCommand || !plantDisconnect->isEnabled(); });
    QSignalSpy ended(plant, &PlantWindow::commandEnded);
    bench.rx.delayAnswers(300);
    ModalCapture modals;

    plantDisconnect->click();
    QVERIFY(!plantDisconnect->isEnabled());
    PatchBench::typeAddress(bench.access.txCombo(), typed.address());
    bench.access.settleChecks();

    QTRY_COMPARE(ended.size(), 1);
    QTRY_VERIFY(bench.access.txLight()->isOn());
    QVERIFY(!typed.requests().isEmpty());
    QVERIFY(!askedDuringCommand);
}

void tst_MainWindowCommands::focusBackOnPressedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("connect") << "connectButton";
    QTest::newRow("disconnect") << "disconnectButton";
    QTest::newRow("add_device") << "addDeviceButton";
}

// Qt moves the focus on from a button that is disabled; it comes back when the command ends,
// so that the next Enter presses the same button again.
void tst_MainWindowCommands::focusBackOnPressedButton()
{
    QFETCH(QString, button);
    PatchBench bench;
    bench.start("Cam1", "Mon1");
    bench.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bench.window));
    bench.window.activateWindow();
    QPushButton *pressed = bench.window.findChild<QPushButton *>(button);
    pressed->setFocus();
    QCOMPARE(bench.window.focusWidget(), pressed);
    ModalCapture modals;
    QTest::keyClick(pressed, Qt::Key_Space);

    QCOMPARE(bench.window.focusWidget(), pressed);
}

void tst_MainWindowCommands::tabFollowsLayout()
{
    MainWindow window;
    QStringList order;
    QWidget *widget = window.findChild<QComboBox *>(QStringLiteral("txCombo"));
    for (int i = 0; i < 12; ++i) {
        order.append(widget->objectName());
        // The combo boxes' line edits share their box's place in the chain.
        do
            widget = widget->nextInFocusChain();
        while (!qobject_cast<QPushButton *>(widget) && !qobject_cast<QComboBox *>(widget));
    }
    QCOMPARE(order,
             QStringList({"txCombo", "txSdpButton", "rxCombo", "rxSdpButton", "addDeviceButton",
                          "removeDeviceButton", "connectButton", "disconnectButton",
                          "registryButton", "plantButton", "browseButton", "aboutButton"}));
}

QTEST_MAIN(tst_MainWindowCommands)
#include "tst_mainwindowcommands.moc"
