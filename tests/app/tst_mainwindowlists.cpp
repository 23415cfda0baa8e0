#include "app/mainwindow.h"

#include "app/endpointchoice.h"
#include "nmos/statusrefresher.h"
#include "simnode.h"
#include "simulator.h"
#include "support/mainwindowaccess.h"
#include "support/modalcapture.h"
#include "support/nodefixture.h"
#include "support/patchbench.h"
#include "widgets/elidedlabel.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace {

constexpr int discoveryTimeoutMs = 15000;
// A node's entries leave within this of discovery knowing it has gone.
constexpr int leaveMs = 5000;

ElidedLabel *statusLine(MainWindow &window, bool tx)
{
    return window.findChild<ElidedLabel *>(tx ? QStringLiteral("txStatus")
                                              : QStringLiteral("rxStatus"));
}

int entriesAt(QComboBox *combo, const QString &address)
{
    int count = 0;
    for (int i = 0; i < combo->count(); ++i)
        count += combo->itemText(i).contains(QLatin1Char('(') + address + QLatin1Char('-'));
    return count;
}

} // namespace

// The boxes' entries against the nodes they stand for: entries that leave with their node,
// and a box whose entry left.
class tst_MainWindowLists : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void boxOutlivesItsEntry();
    void announcedNodeThatLeavesGoes();
    void fallbackAddressTakesOver();
};

void tst_MainWindowLists::init()
{
    QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck")).clear();
}

// The transmitter's service goes: its entries leave, the box keeps its text but names nothing
// (a connect asks no host named after the label), and the entry coming back is the choice
// again.
void tst_MainWindowLists::boxOutlivesItsEntry()
{
    PatchBench bench;
    bench.start("Cam1", "Mon1");
    QComboBox *tx = bench.access.txCombo();
    const QString chosen = tx->currentText();
    bench.access.settleChecks();
    QTRY_VERIFY(bench.access.txLight()->isOn());

    bench.access.nodeMerge()->removeDiscovered(QStringLiteral("Studio Tx"));
    QTRY_COMPARE(entriesAt(tx, bench.tx.address()), 0);
    QCOMPARE(tx->currentText(), chosen);
    QVERIFY(!bench.access.txLight()->isOn());
    const QString why
        = QStringLiteral("No longer listed: the node's multicast DNS announcement ended");
    QCOMPARE(statusLine(bench.window, true)->fullText(), why);
    QCOMPARE(EndpointChoice::of(tx).problem(), why);
    // A check of the box (after a pick or an edit settling) leaves the line as it is.
    bench.access.settleChecks();
    QCOMPARE(statusLine(bench.window, true)->fullText(), why);

    ModalCapture modals;
    bench.access.connectButton()->click();
    QCOMPARE(modals.seen().size(), 1);
    QVERIFY2(modals.seen().first().text.contains(why), qPrintable(modals.seen().first().text));
    QVERIFY(bench.patches(bench.rx).isEmpty());

    bench.access.mdnsDeviceFound(QStringLiteral("Studio Tx"),
                                 QUrl(bench.tx.url(QByteArray(nodeApiPath) + "/self")));
    bench.access.settleMerges();
    QCOMPARE(tx->currentText(), chosen);
    QVERIFY(tx->currentIndex() >= 0);
    QCOMPARE(tx->itemText(tx->currentIndex()), chosen);
    QTRY_VERIFY(bench.access.txLight()->isOn());
    QVERIFY(EndpointChoice::of(tx).problem().isEmpty());
}

// A simulated node announced over multicast DNS stops: its goodbye takes its entries out of
// both boxes within 5 s.
void tst_MainWindowLists::announcedNodeThatLeavesGoes()
{
    SimOptions options;
    options.nodes = 1;
    options.namePrefix = QStringLiteral("leaving");
    options.announce = true;
    auto simulator = std::make_unique<Simulator>(options);
    QString error;
    QVERIFY2(simulator->start(&error), qPrintable(error));
    const QString address = simulator->nodes().at(0)->address();
    MainWindow window;
    MainWindowAccess access(window);
    QTRY_VERIFY_WITH_TIMEOUT(entriesAt(access.txCombo(), address) > 0
                                 && entriesAt(access.rxCombo(), address) > 0,
                             discoveryTimeoutMs);

    QElapsedTimer clock;
    clock.start();
    simulator.reset();
    QTRY_VERIFY_WITH_TIMEOUT(entriesAt(access.txCombo(), address) == 0
                                 && entriesAt(access.rxCombo(), address) == 0,
                             leaveMs);
    QVERIFY(clock.elapsed() < leaveMs);
}

// One node (by its self id) discovered at two addresses is listed at the first; when that one
// stops answering, the other takes its entries over and the chosen entry follows.
void tst_MainWindowLists::fallbackAddressTakesOver()
{
    const QString nodeId = QStringLiteral("3b8be755-08ff-452b-b217-c9151eb21193");
    auto first = std::make_unique<FakeNode>();
    FakeNode second;
    NodeFixture fixture(QStringLiteral("transmitter-node"));
    fixture.serve(*first);
    fixture.serve(second);
    MainWindow window;
    MainWindowAccess access(window);
    window.findChild<StatusRefresher *>(QStringLiteral("statusRefresher"))->setPeriod(200);
    const auto selfOf
        = [](const FakeNode &node) { return QUrl(node.url(QByteArray(nodeApiPath) + "/self")); };
    // Two services announce the node (a service reported at another address has moved).
    access.nodeMerge()->mergeDiscovered(QStringLiteral("Studio Tx"), selfOf(*first), nodeId);
    access.nodeMerge()->mergeDiscovered(QStringLiteral("Studio Tx 2"), selfOf(second), nodeId);
    access.settleMerges();
    QComboBox *tx = access.txCombo();
    QCOMPARE(entriesAt(tx, second.address()), 0);
    const int cam2 = tx->findText(QStringLiteral("(%1-Cam2)").arg(first->address()),
                                  Qt::MatchEndsWith | Qt::MatchCaseSensitive);
    QVERIFY(cam2 >= 0);
    tx->setCurrentIndex(cam2);
    access.settleChecks();
    QTRY_VERIFY(access.txLight()->isOn());

    const QString firstAddress = first->address();
    first.reset();
    QTRY_COMPARE_WITH_TIMEOUT(tx->currentText(),
                              QStringLiteral("Studio Tx 2 (%1-Cam2)").arg(second.address()), 5000);
    QCOMPARE(entriesAt(tx, firstAddress), 0);
    QVERIFY(tx->currentIndex() >= 0);
    QTRY_VERIFY(access.txLight()->isOn());
}

QTEST_MAIN(tst_MainWindowLists)
#include "tst_mainwindowlists.moc"
