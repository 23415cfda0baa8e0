/*
 * Drives LiveStatus with real widgets and fake nodes, and checks when a row's status line is
 * filled, cleared or read again. The tests stand in for the rest of the window: they set the box
 * text, then call probeEnded() as if an address check had finished, or send discovery signals and
 * nodeChanged() by hand. Node reads are answered through the event loop, so expected texts are
 * waited for, while effects that must be immediate are compared directly.
 */
#include "app/livestatus.h"

#include "app/devicelists.h"
#include "discovery/nmosmdnsbrowser.h"
#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/nodefixture.h"
#include "widgets/elidedlabel.h"
#include "widgets/lightindicator.h"

#include <QComboBox>
#include <QtTest>

namespace {

const QByteArray receiversPath = "/x-nmos/node/v1.3/receivers/";

// Two endpoint rows and their lists as the window builds them; a box names its entry's node
// and receiver, or the typed address.
struct Rows
{
    // Takes pointers to the boxes, lights, labels and lists declared below. The first function
    // gives a row's node address, the second the id of its receiver.
    Rows()
        : live(
            {&txCombo, &txLight, &txStatus}, {&rxCombo, &rxLight, &rxStatus}, &lists,
            [](QComboBox *combo) {
                // A box without a chosen entry has no valid data, and then its text stands for the
                // address.
                const QVariant data = combo->currentData();
                return data.isValid() ? data.value<ReceiverConnection>().address
                                      : combo->currentText();
            },
            [](QComboBox *combo) { return combo->currentData().value<ReceiverConnection>().id; })
    {
        // setEditText() has no effect on a box that is not editable.
        txCombo.setEditable(true);
        rxCombo.setEditable(true);
    }

    // The order of these members counts: lists needs the boxes and live needs everything above it.
    // Destruction runs the other way, so live goes first.
    QComboBox txCombo;
    QComboBox rxCombo;
    LightIndicator txLight;
    LightIndicator rxLight;
    ElidedLabel txStatus;
    ElidedLabel rxStatus;
    DeviceLists lists {&txCombo, &rxCombo};
    LiveStatus live;
};

// The receiver node is taken by value, so the change to Mon1 stays in this copy and the caller's
// fixture remains idle. The result is the body for the receivers path.
QByteArray receiving(const NodeFixture &tx, NodeFixture rx, const QString &senderLabel)
{
    rx.setReceiving(QStringLiteral("Mon1"), tx.id("senders", senderLabel));
    return QJsonDocument(rx.list("receivers")).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_LiveStatus : public QObject
{
    Q_OBJECT

private slots:
    void probeShowsLineAndLight();
    void boxChangeClearsLine();
    void editedTextIsNotRead();
    void announcedChangeShowsAtOnce();
    void grainStormReadsOnceASecond();
};

void tst_LiveStatus::probeShowsLineAndLight()
{
    FakeNode rx;
    NodeFixture(QStringLiteral("receiver-node")).serve(rx);
    Rows rows;
    rows.rxCombo.setEditText(rx.address());
    rows.live.probeEnded(StatusRefresher::Receiver, true);

    QTRY_COMPARE(rows.rxStatus.fullText(), QStringLiteral("Not receiving"));
    QCOMPARE(rows.rxStatus.toolTip(), QStringLiteral("Not receiving"));
    QVERIFY(rows.rxLight.isOn());
    // Only the receiver's probe ended, so the other row stays empty.
    QCOMPARE(rows.txStatus.fullText(), QString());
}

void tst_LiveStatus::boxChangeClearsLine()
{
    FakeNode rx;
    NodeFixture(QStringLiteral("receiver-node")).serve(rx);
    Rows rows;
    rows.rxCombo.setEditText(rx.address());
    rows.live.probeEnded(StatusRefresher::Receiver, true);
    QTRY_VERIFY(!rows.rxStatus.fullText().isEmpty());

    // One more digit makes another address. The line must be empty as soon as the text changes,
    // hence no waiting compare.
    rows.rxCombo.setEditText(rx.address() + QStringLiteral("0"));
    QCOMPARE(rows.rxStatus.fullText(), QString());
}

// Until a probe of the new text has ended, the box's node takes no part in the refreshes.
void tst_LiveStatus::editedTextIsNotRead()
{
    FakeNode tx;
    FakeNode rx;
    NodeFixture(QStringLiteral("transmitter-node")).serve(tx);
    NodeFixture(QStringLiteral("receiver-node")).serve(rx);
    Rows rows;
    // A short period lets several refreshes pass quickly.
    rows.live.findChild<StatusRefresher *>()->setPeriod(50);
    rows.txCombo.setEditText(tx.address());
    rows.live.probeEnded(StatusRefresher::Transmitter, true);
    rows.rxCombo.setEditText(rx.address());

    // Three reads of the transmitter show that refreshes went round repeatedly, which gives the
    // receiver node's empty request list its meaning.
    QTRY_VERIFY(tx.requestLines().count("GET /x-nmos/node/v1.3/senders/") >= 3);
    QVERIFY(rx.requests().isEmpty());
}

// The period is far off: only the announcement can bring the change this soon.
void tst_LiveStatus::announcedChangeShowsAtOnce()
{
    FakeNode tx;
    FakeNode rx;
    const NodeFixture txNode(QStringLiteral("transmitter-node"));
    const NodeFixture rxNode(QStringLiteral("receiver-node"));
    txNode.serve(tx);
    rxNode.serve(rx);
    Rows rows;
    NMOSMdnsBrowser browser;
    rows.live.followDiscovery(&browser);
    const QString display = QStringLiteral("Studio Tx (%1-Cam1)").arg(tx.address());
    // This entry supplies the names Cam1 and Studio Tx that the final status line shows.
    rows.lists.addSenders({{txNode.id("senders", "Cam1"), "Cam1", {}, tx.address(), display}});
    rows.txCombo.setCurrentIndex(0);
    rows.rxCombo.setEditText(rx.address());

    // The counters from the node's announcement. Raising ver_rcv from 4 to 5 tells that its
    // receivers changed.
    const QMap<QString, QString> before {{"ver_rcv", "4"}, {"ver_snd", "0"}};
    emit browser.nodeDiscovered("studio-rx", "studio-rx.local.", rx.port(), before);
    emit browser.nodeSelfReady("studio-rx", QUrl(rx.url("/x-nmos/node/v1.3/self")), {});
    rows.live.probeEnded(StatusRefresher::Receiver, true);
    QTRY_COMPARE(rows.rxStatus.fullText(), QStringLiteral("Not receiving"));

    // The new answer is in place before the announcement goes out, so the read that follows finds
    // it.
    rx.respondJson("GET", receiversPath, receiving(txNode, rxNode, "Cam1"));
    QMap<QString, QString> after = before;
    after.insert("ver_rcv", "5");
    emit browser.nodeDiscovered("studio-rx", "studio-rx.local.", rx.port(), after);
    QTRY_COMPARE_WITH_TIMEOUT(rows.rxStatus.fullText(),
                              QStringLiteral("Receiving Cam1 from Studio Tx (video)"), 2000);
}

// A registry telling of the row's node as fast as it can: one read at once, then one a second.
void tst_LiveStatus::grainStormReadsOnceASecond()
{
    FakeNode rx;
    NodeFixture(QStringLiteral("receiver-node")).serve(rx);
    Rows rows;
    rows.rxCombo.setEditText(rx.address());
    rows.live.probeEnded(StatusRefresher::Receiver, true);
    QTRY_VERIFY(!rows.rxStatus.fullText().isEmpty());
    const auto reads = [&rx] { return rx.requestLines().count("GET " + receiversPath); };
    // Taken once the first line is shown, so the reads behind that line are not counted.
    const int before = reads();

    QElapsedTimer storm;
    storm.start();
    // Within 2.5 s the reads fall at about 0, 1 and 2 s, which makes 3. processEvents() lets
    // timers and answers run between the calls.
    while (!storm.hasExpired(2500)) {
        rows.live.nodeChanged(rx.address());
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(reads() - before, 3);
    // An address no row shows is not read at all.
    rows.live.nodeChanged(QStringLiteral("192.0.2.1:80"));
    QTest::qWait(100);
    QCOMPARE(reads() - before, 3);
}

QTEST_MAIN(tst_LiveStatus)
#include "tst_livestatus.moc"
