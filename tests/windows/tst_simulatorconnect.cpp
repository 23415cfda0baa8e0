#include "app/mainwindow.h"

#include "support/mainwindowaccess.h"
#include "support/modalcapture.h"
#include "support/patchbench.h"

#include <QPushButton>
#include <QtTest>

// A connect through the main window, as a user makes it, between nodes this program does not
// run: tst_connect.sh starts the simulator beside it (natively, when this runs under Wine)
// and names the transmitter and receiver node in PATCHDECK_SIM_TX and PATCHDECK_SIM_RX.
class tst_SimulatorConnect : public QObject
{
    Q_OBJECT

private slots:
    void connectTypedNodes();
};

void tst_SimulatorConnect::connectTypedNodes()
{
    const QString tx = qEnvironmentVariable("PATCHDECK_SIM_TX");
    const QString rx = qEnvironmentVariable("PATCHDECK_SIM_RX");
    if (tx.isEmpty() || rx.isEmpty())
        QSKIP("PATCHDECK_SIM_TX and PATCHDECK_SIM_RX name no nodes");

    MainWindow window;
    MainWindowAccess access(window);
    PatchBench::typeAddress(access.txCombo(), tx);
    PatchBench::typeAddress(access.rxCombo(), rx);
    ModalCapture modals;
    access.connectButton()->click();
    QCOMPARE(modals.seen(), QList<ModalRecord>());
}

QTEST_MAIN(tst_SimulatorConnect)
#include "tst_simulatorconnect.moc"
