#include "app/nodemerge.h"

#include "app/devicelists.h"
#include "is05schemas.h"
#include "nmos/nmosclient.h"
#include "schemavalidator.h"
#include "simnode.h"
#include "support/fakenode.h"
#include "support/freeport.h"
#include "support/logcapture.h"
#include "support/nodefixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QStringList texts(const QComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    return items;
}

// "<name> (<address>-<label>)" for each label, in the lists' case-sensitive order.
QStringList entries(const QString &name, const QString &address, const QStringList &labels)
{
    QStringList items;
    for (const QString &label : labels)
        items.append(QStringLiteral("%1 (%2-%3)").arg(name, address, label));
    std::sort(items.begin(), items.end());
    return items;
}

QUrl selfUrl(const QString &host, quint16 port, const QString &version = QStringLiteral("v1.3"))
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/x-nmos/node/%1/self").arg(version));
    return url;
}

// Both senders labelled Cam1 are listed, told apart by their ids' ends.
const QStringList txLabels {"Cam1 [00000001]", "Cam1 [00000007]", "Cam2", "Cam2 Clean"};
const QStringList rxLabels {"Mon1", "Mon2", "Mon3", "MV In"};

// The two boxes as the main window builds them, their lists and the merge.
struct Lists
{
    Lists()
    {
        for (QComboBox *box : {&tx, &rx}) {
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
            box->lineEdit()->setPlaceholderText(QStringLiteral("e.g. 10.0.0.2"));
        }
    }
    void settle() const
    {
        if (!QTest::qWaitFor([this] { return merge.isIdle(); }, 3 * NmosClient::transferTimeoutMs))
            qFatal("the merges did not end");
    }

    QComboBox tx;
    QComboBox rx;
    DeviceLists lists {&tx, &rx};
    NodeMerge merge {&lists};
};

// Fails the test at the first insertion that leaves the box out of order or with a text
// twice.
void watchOrder(QComboBox *box, bool *ordered)
{
    QObject::connect(box->model(), &QAbstractItemModel::rowsInserted, box, [box, ordered] {
        for (int i = 1; i < box->count(); ++i) {
            if (!(box->itemText(i - 1) < box->itemText(i)))
                *ordered = false;
        }
    });
}

} // namespace

class tst_NodeMerge : public QObject
{
    Q_OBJECT

private slots:
    void discoveredNodesListedOnce();
    void nodeListedInTheVersionDiscoveryChose();
    void caseSensitiveOrder();
    void ipv4AndIpv6AddressesListedSeparately();
    void oneNodeIdAtTwoAddressesListedOnce();
    void nodeFollowsItsServiceToANewAddress();
    void manualDeviceOfDiscoveredNodeIsOneEntry_data();
    void manualDeviceOfDiscoveredNodeIsOneEntry();
    void manualDevice_data();
    void manualDevice();
    void manualEntriesReplacedByDiscovered();
    void manualDeviceAlreadyDiscoveredIsNotProbed();
    void manualDeviceDiscoveredMeanwhileNotListed();
    void manualDeviceRemovedMeanwhileNotListed();
    void plantListedInOrderWhileSlowNodeAnswers();
};

void tst_NodeMerge::discoveredNodesListedOnce()
{
    FakeNode tx;
    FakeNode rx;
    NodeFixture("transmitter-node").serve(tx);
    NodeFixture("receiver-node").serve(rx);
    Lists lists;

    LogCapture log;
    for (int round = 0; round < 2; ++round) {
        lists.merge.mergeDiscovered("Studio Tx", selfUrl("127.0.0.1", tx.port()));
        lists.merge.mergeDiscovered("Studio Rx", selfUrl("127.0.0.1", rx.port()));
        lists.settle();
    }

    QCOMPARE(texts(lists.tx), entries("Studio Tx", tx.address(), txLabels));
    QCOMPARE(texts(lists.rx), entries("Studio Rx", rx.address(), rxLabels));
    const auto sender = lists.tx.itemData(0).value<SenderConnection>();
    QCOMPARE(sender.id, NodeFixture("transmitter-node").id("senders", "Cam1"));
    QCOMPARE(sender.address, tx.address());
    QCOMPARE(sender.manifestHref, tx.url(manifestPath(sender.id)));
    QVERIFY(lists.lists.isDiscovered(tx.address()));
    QVERIFY(lists.lists.isDiscovered(rx.address()));
    QVERIFY(log.messages(QtDebugMsg)
                .contains(QStringLiteral(
                              "mDNS found NMOS Node: Studio Tx http://%1/x-nmos/node/v1.3/self")
                              .arg(tx.address())));
    // Each list once per merge.
    QCOMPARE(tx.requests().size(), 2 * NodeListing::requestsPerNode);
}

// Discovery found the node's self resource at v1.2, the best it offers: its lists are read in
// v1.2, without asking the node for its versions.
void tst_NodeMerge::nodeListedInTheVersionDiscoveryChose()
{
    FakeNode tx;
    const QJsonObject document = NodeFixture("transmitter-node").document(tx.address());
    for (const char *list : {"devices", "flows", "senders", "receivers"})
        tx.respondJson("GET", "/x-nmos/node/v1.2/" + QByteArray(list) + '/',
                       QJsonDocument(document.value(QLatin1String(list)).toArray()).toJson());
    Lists lists;
    lists.merge.mergeDiscovered("Old Tx", selfUrl("127.0.0.1", tx.port(), "v1.2"));
    lists.settle();

    QVERIFY(lists.tx.count() > 0);
    QCOMPARE(tx.requests().size(), NodeListing::requestsPerNode);
    for (const QByteArray &line : tx.requestLines())
        QVERIFY2(line.startsWith("GET /x-nmos/node/v1.2/"), line.constData());
}

void tst_NodeMerge::caseSensitiveOrder()
{
    NodeFixture node("transmitter-node");
    QJsonArray senders = node.list("senders");
    const QStringList labels {"Beta",          "Cam1 Audio 1-2", "Cam1 Audio 3-4",
                              "Cam1 Timecode", "alpha",          "Gamma"};
    for (int i = 0; i < labels.size(); ++i) {
        QJsonObject sender = senders.at(i).toObject();
        sender.insert("label", labels.at(i));
        senders.replace(i, sender);
    }
    node.setList("senders", senders);
    FakeNode tx;
    node.serve(tx);
    Lists lists;

    lists.merge.mergeDiscovered("Node", selfUrl("127.0.0.1", tx.port()));
    lists.settle();

    // Cam1 of Camera 2 is listed now that its label is free.
    QCOMPARE(texts(lists.tx), entries("Node", tx.address(), {"Beta", "Cam1", "Gamma", "alpha"}));
}

// The same node, by its self id, at its IPv4 and its IPv6 address: listed once, at the address
// that answered first.
void tst_NodeMerge::oneNodeIdAtTwoAddressesListedOnce()
{
    FakeNode tx;
    NodeFixture("transmitter-node").serve(tx);
    Lists lists;
    const QString nodeId = QStringLiteral("3b8be755-08ff-452b-b217-c9151eb21193");

    // Two services announce the node, one at each of its addresses.
    lists.merge.mergeDiscovered("Studio Tx", selfUrl("127.0.0.1", tx.port()), nodeId);
    lists.merge.mergeDiscovered("Studio Tx v6", selfUrl("::ffff:127.0.0.1", tx.port()), nodeId);
    lists.settle();

    QStringList expected = entries("Studio Tx", tx.address(), txLabels);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts(lists.tx), expected);
}

// A service that resolves to a new address takes its node there, the box's choice with it;
// the address it had stays the node's fallback.
void tst_NodeMerge::nodeFollowsItsServiceToANewAddress()
{
    FakeNode before;
    FakeNode after;
    NodeFixture("transmitter-node").serve(before);
    NodeFixture("transmitter-node").serve(after);
    Lists lists;
    const QString nodeId = QStringLiteral("3b8be755-08ff-452b-b217-c9151eb21193");
    lists.merge.mergeDiscovered("Studio Tx", selfUrl("127.0.0.1", before.port()), nodeId);
    lists.settle();
    lists.tx.setCurrentIndex(
        lists.tx.findText(entries("Studio Tx", before.address(), {"Cam2"}).constFirst()));
    QVERIFY(lists.tx.currentIndex() >= 0);

    lists.merge.mergeDiscovered("Studio Tx", selfUrl("127.0.0.1", after.port()), nodeId);
    lists.settle();

    QCOMPARE(texts(lists.tx), entries("Studio Tx", after.address(), txLabels));
    QCOMPARE(lists.tx.currentText(), entries("Studio Tx", after.address(), {"Cam2"}).constFirst());
    QVERIFY(lists.tx.currentIndex() >= 0);
    lists.lists.nodeNotAnswering(after.address());
    lists.settle();
    QCOMPARE(texts(lists.tx), entries("Studio Tx", before.address(), txLabels));
}

void tst_NodeMerge::manualDeviceOfDiscoveredNodeIsOneEntry_data()
{
    QTest::addColumn<bool>("manualFirst");
    QTest::newRow("discovered_first") << false;
    QTest::newRow("manual_first") << true;
}

// A manual device whose node (by its self id) discovery reports under another address: the
// discovered node's entries are the node's one entry, whichever came first.
void tst_NodeMerge::manualDeviceOfDiscoveredNodeIsOneEntry()
{
    QFETCH(bool, manualFirst);
    FakeNode tx;
    NodeFixture("transmitter-node").serve(tx);
    const QString nodeId = QStringLiteral("3b8be755-08ff-452b-b217-c9151eb21193");
    tx.respondJson("GET", QByteArray(nodeApiPath) + "/self",
                   QStringLiteral(R"({"id":"%1"})").arg(nodeId).toUtf8());
    Lists lists;
    const QString ip6Address = QStringLiteral("::ffff:127.0.0.1:%1").arg(tx.port());

    if (manualFirst) {
        lists.merge.mergeManual({"127.0.0.1", tx.port()});
        lists.settle();
        QVERIFY(lists.tx.count() > 0);
    }
    lists.merge.mergeDiscovered("Studio Tx", selfUrl("::ffff:127.0.0.1", tx.port()), nodeId);
    lists.settle();
    if (!manualFirst) {
        lists.merge.mergeManual({"127.0.0.1", tx.port()});
        lists.settle();
    }

    QStringList expected = entries("Studio Tx", ip6Address, txLabels);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts(lists.tx), expected);
}

// Without node ids (a self that was no JSON document) the addresses are told apart only by
// address. The IPv4-mapped form reaches the fake node on 127.0.0.1 as an IPv6 address would.
void tst_NodeMerge::ipv4AndIpv6AddressesListedSeparately()
{
    FakeNode tx;
    NodeFixture("transmitter-node").serve(tx);
    Lists lists;

    lists.merge.mergeDiscovered("Studio Tx", selfUrl("127.0.0.1", tx.port()));
    lists.merge.mergeDiscovered("Studio Tx", selfUrl("::ffff:127.0.0.1", tx.port()));
    lists.settle();

    const QString ip6Address = QStringLiteral("::ffff:127.0.0.1:%1").arg(tx.port());
    QStringList expected
        = entries("Studio Tx", tx.address(), txLabels) + entries("Studio Tx", ip6Address, txLabels);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts(lists.tx), expected);
    // Requests and records take the address in brackets; the texts show it without.
    QVERIFY(lists.lists.isDiscovered(QStringLiteral("[::ffff:127.0.0.1]:%1").arg(tx.port())));
}

void tst_NodeMerge::manualDevice_data()
{
    QTest::addColumn<QString>("fixture"); // empty: nothing listens
    QTest::addColumn<QStringList>("expectedTx");
    QTest::addColumn<QStringList>("expectedRx");

    QTest::newRow("transmitter_and_receiver") << "transceiver" << txLabels << rxLabels;
    QTest::newRow("receiver_only") << "receiver-node" << QStringList() << rxLabels;
    QTest::newRow("error_nothing_listens") << "" << QStringList() << QStringList();
}

void tst_NodeMerge::manualDevice()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, expectedTx);
    QFETCH(QStringList, expectedRx);

    FakeNode fake;
    if (fixture == QLatin1String("transceiver"))
        NodeFixture::transceiver().serve(fake);
    else if (!fixture.isEmpty())
        NodeFixture(fixture).serve(fake);
    const ManualDevice device {"127.0.0.1", fixture.isEmpty() ? unusedLoopbackPort() : fake.port()};
    Lists lists;

    LogCapture log;
    lists.merge.mergeManual(device);
    lists.settle();

    QCOMPARE(texts(lists.tx), entries("127.0.0.1", device.key(), expectedTx));
    QCOMPARE(texts(lists.rx), entries("127.0.0.1", device.key(), expectedRx));
    const bool listed = !expectedTx.isEmpty() || !expectedRx.isEmpty();
    QCOMPARE(lists.lists.manualAddresses(),
             listed ? QSet<QString>({device.key()}) : QSet<QString>());
    QVERIFY(log.messages(QtDebugMsg).contains("Probing manual device: " + device.key()));
}

// A manual device at the address discovery reports gives way to the discovered entries; an
// item without a record stays.
void tst_NodeMerge::manualEntriesReplacedByDiscovered()
{
    FakeNode fake;
    NodeFixture::transceiver().serve(fake);
    Lists lists;
    lists.rx.addItem(QStringLiteral("an item without a record"));

    const ManualDevice device {"127.0.0.1", fake.port()};
    lists.merge.mergeManual(device);
    lists.settle();
    QCOMPARE(lists.lists.manualAddresses(), QSet<QString>({device.key()}));
    lists.merge.mergeDiscovered("Studio", selfUrl("127.0.0.1", fake.port()));
    QVERIFY(lists.tx.count() == 0); // gone at once, before the node has answered
    lists.settle();

    QCOMPARE(texts(lists.tx), entries("Studio", fake.address(), txLabels));
    QCOMPARE(texts(lists.rx),
             entries("Studio", fake.address(), rxLabels) + QStringList("an item without a record"));
    QVERIFY(lists.lists.manualAddresses().isEmpty());
}

void tst_NodeMerge::manualDeviceAlreadyDiscoveredIsNotProbed()
{
    FakeNode fake;
    NodeFixture::transceiver().serve(fake);
    Lists lists;
    lists.merge.mergeDiscovered("Studio", selfUrl("127.0.0.1", fake.port()));
    lists.settle();
    const QStringList listed = texts(lists.tx);
    fake.clearRequests();

    LogCapture log;
    lists.merge.mergeManual({"127.0.0.1", fake.port()});
    lists.settle();

    QVERIFY(fake.requests().isEmpty());
    QCOMPARE(texts(lists.tx), listed);
    QVERIFY(lists.lists.manualAddresses().isEmpty());
    QVERIFY2(log.messages(QtDebugMsg).filter("Probing manual device:").isEmpty(),
             qPrintable(log.messages(QtDebugMsg).join('\n')));
}

// Discovery reports the address while the manual device's node is still answering: only
// the discovered entries are listed.
void tst_NodeMerge::manualDeviceDiscoveredMeanwhileNotListed()
{
    FakeNode fake;
    NodeFixture::transceiver().serve(fake);
    fake.delayAnswers(100);
    Lists lists;

    lists.merge.mergeManual({"127.0.0.1", fake.port()});
    QTRY_VERIFY(!fake.requests().isEmpty());
    lists.merge.mergeDiscovered("Studio", selfUrl("127.0.0.1", fake.port()));
    lists.settle();

    QCOMPARE(texts(lists.tx), entries("Studio", fake.address(), txLabels));
    QVERIFY(lists.lists.manualAddresses().isEmpty());
}

void tst_NodeMerge::manualDeviceRemovedMeanwhileNotListed()
{
    FakeNode fake;
    NodeFixture::transceiver().serve(fake);
    Lists lists;
    bool wanted = true;

    lists.merge.mergeManual({"127.0.0.1", fake.port()}, [&wanted] { return wanted; });
    wanted = false;
    lists.settle();

    QCOMPARE(lists.tx.count(), 0);
    QCOMPARE(lists.rx.count(), 0);
    QVERIFY(lists.lists.manualAddresses().isEmpty());
}

// 200 simulated nodes reported at once, the first answering slowly: every other node's
// entries arrive meanwhile, each box in order and without a text twice after every entry.
void tst_NodeMerge::plantListedInOrderWhileSlowNodeAnswers()
{
    constexpr int nodeCount = 200;
    constexpr int slowMs = 4000;
    const SchemaValidator validator(is05SchemaDirectory());
    std::vector<std::unique_ptr<SimNode>> nodes;
    for (int i = 0; i < nodeCount; ++i) {
        NodeConfig config;
        config.label = QStringLiteral("sim-%1").arg(i, 3, 10, QLatin1Char('0'));
        config.delayMs = i == 0 ? slowMs : 0;
        nodes.push_back(std::make_unique<SimNode>(config, validator));
        QString error;
        QVERIFY2(nodes.back()->start(&error), qPrintable(error));
    }
    Lists lists;
    bool ordered = true;
    watchOrder(&lists.tx, &ordered);
    watchOrder(&lists.rx, &ordered);
    const auto entryOf = [&](int i, const QString &label) {
        return QStringLiteral("%1 (%2-%3)")
            .arg(nodes.at(i)->config().label, nodes.at(i)->address(), label);
    };

    for (const auto &node : nodes)
        lists.merge.mergeDiscovered(node->config().label, selfUrl("127.0.0.1", node->port()));

    QTRY_COMPARE_WITH_TIMEOUT(lists.tx.count() + lists.rx.count(), 2 * (nodeCount - 1), slowMs);
    QVERIFY(!lists.merge.isIdle());
    QCOMPARE(lists.tx.findText(entryOf(0, "Video 1")), -1);
    QTRY_COMPARE_WITH_TIMEOUT(lists.tx.count() + lists.rx.count(), 2 * nodeCount, 2 * slowMs);

    QVERIFY(ordered);
    QStringList expected;
    for (int i = 0; i < nodeCount; ++i)
        expected.append(entryOf(i, "Video 1"));
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts(lists.tx), expected);
    QCOMPARE(texts(lists.rx), expected);
}

QTEST_MAIN(tst_NodeMerge)
#include "tst_nodemerge.moc"
