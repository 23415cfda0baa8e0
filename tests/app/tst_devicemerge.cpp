/*
 * Feeds a MainWindow with nodes served by loopback fakes and compares its transmitter and receiver
 * boxes with lists built from the same fixtures. Nodes arrive by two routes, mdnsDeviceFound for
 * discovery and probeManualDevice for a host and port, and the tests pin down how the two merge:
 * by address, without duplicates, in sorted order, with discovered entries taking over manual
 * ones. The boxes are read as soon as the call returns, so a merge has to be complete by then. The
 * requests recorded by a fake and the captured log show whether a node was contacted at all.
 */
#include "app/mainwindow.h"

#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/freeport.h"
#include "support/logcapture.h"
#include "support/mainwindowaccess.h"
#include "support/nodefixture.h"

#include <QComboBox>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Keeps the box's own order, so a comparison with the result also catches misplaced and repeated
// entries.
QStringList texts(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

// "<name> (<address>-<label>)" for each label, in the lists' case-sensitive order.
QStringList entries(const QString &name, const QString &address, const QStringList &labels)
{
    QStringList items;
    // The three-argument arg() fills all places in one pass, so a percent sign in a name or label
    // is not taken for a placeholder. No labels give an empty list.
    for (const QString &label : labels)
        items.append(QStringLiteral("%1 (%2-%3)").arg(name, address, label));
    // Sorts the finished texts, not the labels, and that changes the result: "Cam2 Clean)" comes
    // before "Cam2)" because a space sorts before a closing bracket.
    std::sort(items.begin(), items.end());
    return items;
}

// An IPv6 host is passed without brackets; QUrl adds them when it writes the URL. The version in
// the path is what tells the window which API version discovery found.
QUrl selfUrl(const QString &host, quint16 port, const QString &version = QStringLiteral("v1.3"))
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/x-nmos/node/%1/self").arg(version));
    return url;
}

// One node with the transmitter fixture's senders and the receiver fixture's receivers.
NodeFixture transceiverNode()
{
    NodeFixture node("transmitter-node");
    const NodeFixture receivers("receiver-node");
    // The transmitter fixture's own receivers are replaced, but the devices below are appended, so
    // that senders and receivers both keep their devices in the merged node.
    node.setList("receivers", receivers.list("receivers"));
    QJsonArray devices = node.list("devices");
    for (const QJsonValue &device : receivers.list("devices"))
        devices.append(device);
    node.setList("devices", devices);
    return node;
}

// The labels the boxes should show, which are fewer than the fixtures hold: the receiver fixture
// also has "Mon Audio" and "Mon Timecode", and neither belongs in a list.
const QStringList txLabels {"Cam1", "Cam2", "Cam2 Clean"};
const QStringList rxLabels {"Mon1", "Mon3", "MV In"};

} // namespace

class tst_DeviceMerge : public QObject
{
    Q_OBJECT

private slots:
    void discoveredNodesListedOnce();
    void nodeWithoutQueryVersionIsNotUsable();
    void caseSensitiveOrder();
    void ipv4AndIpv6AddressesListedSeparately();
    void manualDevice_data();
    void manualDevice();
    void manualEntriesReplacedByDiscovered();
    void manualDeviceAlreadyDiscoveredIsNotProbed();
    void everyNodeMergedWhileBusy();
};

void tst_DeviceMerge::discoveredNodesListedOnce()
{
    FakeNode tx;
    FakeNode rx;
    NodeFixture("transmitter-node").serve(tx);
    NodeFixture("receiver-node").serve(rx);
    MainWindow window;
    MainWindowAccess access(window);

    LogCapture log;
    // The second round reports the same addresses again and must leave both lists as they were.
    for (int round = 0; round < 2; ++round) {
        access.mdnsDeviceFound("Studio Tx", selfUrl("127.0.0.1", tx.port()));
        access.mdnsDeviceFound("Studio Rx", selfUrl("127.0.0.1", rx.port()));
    }

    QCOMPARE(texts(access.txCombo()), entries("Studio Tx", tx.address(), txLabels));
    QCOMPARE(texts(access.rxCombo()), entries("Studio Rx", rx.address(), rxLabels));
    // Index 0 is Cam1 because it sorts first among the expected entries. The item data has to
    // carry the connection details, not just the text.
    const auto sender = access.txCombo()->itemData(0).value<NmosClient::SenderConnection>();
    QCOMPARE(sender.id, NodeFixture("transmitter-node").id("senders", "Cam1"));
    QCOMPARE(sender.address, tx.address());
    QCOMPARE(sender.manifestHref, tx.url(manifestPath(sender.id)));
    QCOMPARE(access.mdnsAddresses(), QSet<QString>({tx.address(), rx.address()}));
    QVERIFY(log.messages(QtDebugMsg)
                .contains(QStringLiteral(
                              "mDNS found NMOS Node: Studio Tx http://%1/x-nmos/node/v1.3/self")
                              .arg(tx.address())));
}

// Discovery found the node's self resource at v1.2, the best it offers: its lists, which are
// read with v1.3 only, are not asked for.
void tst_DeviceMerge::nodeWithoutQueryVersionIsNotUsable()
{
    FakeNode tx;
    NodeFixture("transmitter-node").serve(tx);
    MainWindow window;
    MainWindowAccess access(window);
    LogCapture log;
    access.mdnsDeviceFound("Old Tx", selfUrl("127.0.0.1", tx.port(), "v1.2"));

    QCOMPARE(access.txCombo()->count(), 0);
    // The version is judged from the reported URL alone, so not even a failed attempt may reach
    // the node.
    QVERIFY(tx.requests().isEmpty());
    QCOMPARE(log.messages(QtWarningMsg),
             QStringList("Not usable: Old Tx offers Node API v1.2 and not v1.3"));
}

void tst_DeviceMerge::caseSensitiveOrder()
{
    NodeFixture node("transmitter-node");
    QJsonArray senders = node.list("senders");
    const QStringList labels {"Beta",          "Cam1 Audio 1-2", "Cam1 Audio 3-4",
                              "Cam1 Timecode", "alpha",          "Gamma"};
    // Labels are assigned by position, so the fixture needs at least six senders; those after the
    // sixth keep their own labels.
    for (int i = 0; i < labels.size(); ++i) {
        // toObject() returns a copy, so the changed sender goes back into the array, and the array
        // back into the node further down.
        QJsonObject sender = senders.at(i).toObject();
        sender.insert("label", labels.at(i));
        senders.replace(i, sender);
    }
    node.setList("senders", senders);
    FakeNode tx;
    node.serve(tx);
    MainWindow window;
    MainWindowAccess access(window);

    access.mdnsDeviceFound("Node", selfUrl("127.0.0.1", tx.port()));

    // Cam1 of Camera 2 is listed now that its label is free.
    QCOMPARE(texts(access.txCombo()),
             entries("Node", tx.address(), {"Beta", "Cam1", "Gamma", "alpha"}));
}

// The IPv4-mapped form reaches the fake node on 127.0.0.1 as an IPv6 address would.
void tst_DeviceMerge::ipv4AndIpv6AddressesListedSeparately()
{
    FakeNode tx;
    NodeFixture("transmitter-node").serve(tx);
    MainWindow window;
    MainWindowAccess access(window);

    access.mdnsDeviceFound("Studio Tx", selfUrl("127.0.0.1", tx.port()));
    access.mdnsDeviceFound("Studio Tx", selfUrl("::ffff:127.0.0.1", tx.port()));

    // List texts show the IPv6 host without brackets, while the address set checked at the end
    // holds the bracketed form.
    const QString ip6Address = QStringLiteral("::ffff:127.0.0.1:%1").arg(tx.port());
    QStringList expected
        = entries("Studio Tx", tx.address(), txLabels) + entries("Studio Tx", ip6Address, txLabels);
    // The box is one sorted sequence over both addresses, not a block for each report. The IPv4
    // entries lead because "1" sorts before ":".
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts(access.txCombo()), expected);
    QCOMPARE(access.mdnsAddresses(),
             QSet<QString>({tx.address(), QStringLiteral("[::ffff:127.0.0.1]:%1").arg(tx.port())}));
}

void tst_DeviceMerge::manualDevice_data()
{
    QTest::addColumn<QString>("fixture"); // empty: nothing listens
    QTest::addColumn<QStringList>("expectedTx");
    QTest::addColumn<QStringList>("expectedRx");

    QTest::newRow("transmitter_and_receiver") << "transceiver" << txLabels << rxLabels;
    QTest::newRow("receiver_only") << "receiver-node" << QStringList() << rxLabels;
    QTest::newRow("error_nothing_listens") << "" << QStringList() << QStringList();
}

void tst_DeviceMerge::manualDevice()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, expectedTx);
    QFETCH(QStringList, expectedRx);

    FakeNode fake;
    if (fixture == QLatin1String("transceiver"))
        transceiverNode().serve(fake);
    else if (!fixture.isEmpty())
        NodeFixture(fixture).serve(fake);
    // The fake runs in every row, but the row without a fixture points the device at a port where
    // nothing listens.
    const ManualDevice device {"127.0.0.1", fixture.isEmpty() ? unusedLoopbackPort() : fake.port()};
    MainWindow window;
    MainWindowAccess access(window);

    LogCapture log;
    access.probeManualDevice(device);

    QCOMPARE(texts(access.txCombo()), entries("127.0.0.1", device.key(), expectedTx));
    QCOMPARE(texts(access.rxCombo()), entries("127.0.0.1", device.key(), expectedRx));
    // An address counts as manual only if the probe put something in at least one list; a failed
    // probe leaves no trace in the set.
    const bool listed = !expectedTx.isEmpty() || !expectedRx.isEmpty();
    QCOMPARE(access.manualAddresses(), listed ? QSet<QString>({device.key()}) : QSet<QString>());
    QVERIFY(log.messages(QtDebugMsg).contains("Probing manual device: " + device.key()));
}

// A manual device at the address discovery reports gives way to the discovered entries; an
// item without a record stays.
void tst_DeviceMerge::manualEntriesReplacedByDiscovered()
{
    FakeNode fake;
    transceiverNode().serve(fake);
    MainWindow window;
    MainWindowAccess access(window);
    // Has no item data, so the code that removes manual entries must cope with an item it cannot
    // match to an address.
    access.rxCombo()->addItem(QStringLiteral("an item without a record"));

    const ManualDevice device {"127.0.0.1", fake.port()};
    access.probeManualDevice(device);
    // Checked before discovery reports the node, so that the empty set at the end proves a
    // removal.
    QCOMPARE(access.manualAddresses(), QSet<QString>({device.key()}));
    access.mdnsDeviceFound("Studio", selfUrl("127.0.0.1", fake.port()));

    QCOMPARE(texts(access.txCombo()), entries("Studio", fake.address(), txLabels));
    QCOMPARE(texts(access.rxCombo()),
             entries("Studio", fake.address(), rxLabels) + QStringList("an item without a record"));
    QVERIFY(access.manualAddresses().isEmpty());
}

void tst_DeviceMerge::manualDeviceAlreadyDiscoveredIsNotProbed()
{
    FakeNode fake;
    transceiverNode().serve(fake);
    MainWindow window;
    MainWindowAccess access(window);
    access.mdnsDeviceFound("Studio", selfUrl("127.0.0.1", fake.port()));
    const QStringList listed = texts(access.txCombo());
    // Discovery has already read the node's lists. Dropping those requests lets the check below
    // show that the probe sent none.
    fake.clearRequests();

    LogCapture log;
    access.probeManualDevice({"127.0.0.1", fake.port()});

    QVERIFY(fake.requests().isEmpty());
    QCOMPARE(texts(access.txCombo()), listed);
    QVERIFY(access.manualAddresses().isEmpty());
    QVERIFY2(log.messages(QtDebugMsg).filter("Probing manual device:").isEmpty(),
             qPrintable(log.messages(QtDebugMsg).join('\n')));
}

// Discovery reports twenty slow nodes and the start-up timer a manual device, each event
// delivered while the merges before it still wait for their nodes.
void tst_DeviceMerge::everyNodeMergedWhileBusy()
{
    constexpr int discovered = 20;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    const NodeFixture fixture("transmitter-node");
    // Runs one past the discovered count: nodes 0 to 19 are reported by discovery and the last
    // one, index 20, is the manual device.
    for (int i = 0; i <= discovered; ++i) {
        nodes.push_back(std::make_unique<FakeNode>());
        fixture.serve(*nodes.back());
        // Slow answers keep each merge waiting long enough for the queued events to arrive in the
        // middle of it.
        nodes.back()->delayAnswers(20);
    }
    MainWindow window;
    MainWindowAccess access(window);
    LogCapture log;

    const auto report = [&](int i) {
        // Pads the number to two digits, 1 becoming "Node 01". The expected names below must be
        // padded the same way.
        access.mdnsDeviceFound(QStringLiteral("Node %1").arg(i, 2, 10, QLatin1Char('0')),
                               selfUrl("127.0.0.1", nodes.at(i)->port()));
    };
    // Copies i, which has moved on by the time the timer fires; report and nodes outlive the
    // timers and are captured by reference.
    for (int i = 1; i < discovered; ++i)
        QTimer::singleShot(0, &window, [&, i] { report(i); });
    QTimer::singleShot(0, &window, [&] {
        access.probeManualDevice({"127.0.0.1", nodes.back()->port()});
    });
    // Called directly, while the timers above are only queued and fire once this call waits in an
    // event loop. The list is read right after it returns, so all 21 merges must have finished by
    // then.
    report(0);

    QStringList expected;
    for (int i = 0; i < discovered; ++i)
        expected += entries(QStringLiteral("Node %1").arg(i, 2, 10, QLatin1Char('0')),
                            nodes.at(i)->address(), txLabels);
    expected += entries("127.0.0.1", nodes.back()->address(), txLabels);
    // Moves the manual entries from the end to the front, since "1" sorts before "N".
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts(access.txCombo()), expected);
    // A complete list is not enough: the merges must also get there without nesting calls too
    // deeply.
    const QStringList warnings = log.messages(QtWarningMsg);
    QVERIFY2(warnings.filter("Reentrant call depth exceeded").isEmpty(),
             qPrintable(warnings.join('\n')));
}

QTEST_MAIN(tst_DeviceMerge)
#include "tst_devicemerge.moc"
