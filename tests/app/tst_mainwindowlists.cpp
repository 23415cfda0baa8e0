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
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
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
    void requestsFallBack_data();
    void requestsFallBack();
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

void tst_MainWindowLists::requestsFallBack_data()
{
    QTest::addColumn<QString>("command"); // "connect", "sdp" (the transmitter's) or "check"
    QTest::addColumn<bool>("listedAnswers500"); // else nothing listens there any more
    QTest::addColumn<bool>("fallbackUp");

    QTest::newRow("connect") << "connect" << false << true;
    QTest::newRow("show_sdp") << "sdp" << false << true;
    QTest::newRow("check") << "check" << false << true;
    QTest::newRow("error_every_address_gone") << "connect" << false << false;
    QTest::newRow("error_http_500_not_retried") << "connect" << true << true;
}

// A node discovered at two addresses whose listed one went away: the operator's command
// itself finds the node at the other, works there, and the node's entries are listed there
// from then on. The node's documents still name the address that went.
void tst_MainWindowLists::requestsFallBack()
{
    QFETCH(QString, command);
    QFETCH(bool, listedAnswers500);
    QFETCH(bool, fallbackUp);

    const QString nodeId = QStringLiteral("3b8be755-08ff-452b-b217-c9151eb21193");
    auto listedNode = std::make_unique<FakeNode>();
    auto fallbackNode = std::make_unique<FakeNode>();
    FakeNode rx;
    const NodeFixture fixture(QStringLiteral("transmitter-node"));
    fixture.serve(*listedNode);
    fixture.serve(*fallbackNode);
    const QString listed = listedNode->address();
    const QString fallback = fallbackNode->address();
    fallbackNode->serveNodeLists(QJsonDocument(fixture.document(listed)));
    NodeFixture(QStringLiteral("receiver-node")).serve(rx);
    MainWindow window;
    MainWindowAccess access(window);
    const auto selfOf
        = [](const FakeNode &node) { return QUrl(node.url(QByteArray(nodeApiPath) + "/self")); };
    access.nodeMerge()->mergeDiscovered(QStringLiteral("Studio Tx"), selfOf(*listedNode), nodeId);
    access.nodeMerge()->mergeDiscovered(QStringLiteral("Studio Tx 2"), selfOf(*fallbackNode),
                                        nodeId);
    access.nodeMerge()->mergeDiscovered(QStringLiteral("Studio Rx"), selfOf(rx));
    access.settleMerges();
    QComboBox *tx = access.txCombo();
    const QString listedEntry = QStringLiteral("Studio Tx (%1-Cam2)").arg(listed);
    const QString fallbackEntry = QStringLiteral("Studio Tx 2 (%1-Cam2)").arg(fallback);
    tx->setCurrentIndex(tx->findText(listedEntry));
    access.rxCombo()->setCurrentIndex(
        access.rxCombo()->findText(QStringLiteral("Studio Rx (%1-Mon1)").arg(rx.address())));
    QVERIFY(tx->currentIndex() >= 0);

    if (listedAnswers500) {
        for (const char *list : {"senders", "flows", "devices"})
            listedNode->respondJson("GET", QByteArray(nodeApiPath) + '/' + list + '/', "{}", 500);
    } else {
        listedNode.reset();
    }
    if (!fallbackUp)
        fallbackNode.reset();
    else
        fallbackNode->clearRequests();
    rx.clearRequests();

    QSignalSpy left(access.deviceLists(), &DeviceLists::chosenEntryLeft);
    ModalCapture modals;
    if (command == QLatin1String("connect"))
        access.connectButton()->click();
    else if (command == QLatin1String("sdp"))
        access.txSdpButton()->click();
    else
        access.settleChecks();

    const bool fallsBack = !listedAnswers500 && fallbackUp;
    QCOMPARE(entriesAt(tx, fallback) > 0, fallsBack);
    QCOMPARE(entriesAt(tx, listed) > 0, !fallsBack);
    // The command itself found the node at its other address.
    QCOMPARE(left.size(), fallsBack ? 1 : 0);
    if (fallsBack) {
        QCOMPARE(left.first().at(1).toString(),
                 QStringLiteral("the node moved to %1").arg(fallback));
        QVERIFY(!fallbackNode->requests().isEmpty());
        QCOMPARE(tx->currentText(), fallbackEntry);
    }
    if (command == QLatin1String("connect")) {
        const QList<QByteArray> patched = rx.requestLines();
        QCOMPARE(std::count_if(patched.cbegin(), patched.cend(),
                               [](const QByteArray &line) { return line.startsWith("PATCH "); }),
                 fallsBack ? 1 : 0);
    }
    if (command == QLatin1String("sdp")) {
        QCOMPARE(modals.seen().size(), 1);
        const QString sdp = QString::fromUtf8(fixture.sdp("Cam2")).remove(QLatin1Char('\r'));
        QVERIFY2(modals.seen().first().text.contains(sdp), qPrintable(modals.seen().first().text));
    }
    if (command == QLatin1String("check"))
        QTRY_VERIFY(access.txLight()->isOn());
    if (fallsBack) {
        QVERIFY(modals.seen().isEmpty() || command == QLatin1String("sdp"));
        return;
    }
    QCOMPARE(modals.seen().size(), 1);
    const QString shown = modals.seen().first().text;
    const QString cause = listedAnswers500
        ? QStringLiteral("%1: HTTP status 500").arg(listed)
        : QStringLiteral("%1: Connection refused; the node's other addresses failed too: %2")
              .arg(listed, fallback);
    QVERIFY2(shown.endsWith(cause), qPrintable(shown));
    if (listedAnswers500)
        QVERIFY(fallbackNode->requests().isEmpty());
}

QTEST_MAIN(tst_MainWindowLists)
#include "tst_mainwindowlists.moc"
