/*
 * Runs a NodePlantSource against FakeNode servers and checks what it reads from them, when, and
 * how many at a time. Each test gives its nodes canned answers through serve(), hands the source a
 * callback that returns their addresses, and waits with the QTRY macros while the event loop
 * carries requests and replies. Results are seen through a ReceiverTableModel on the source,
 * through the source's snapshot, or through the requests each FakeNode has recorded. The nodes are
 * declared before the source and so outlive it, except in the test that destroys them on purpose.
 */
#include "app/nodeplantsource.h"

#include "app/receivertablemodel.h"
#include "nmos/nodeapiversion.h"
#include "support/fakenode.h"
#include "support/plantfixture.h"

#include <QJsonDocument>
#include <QtTest>

#include <memory>
#include <vector>

class tst_NodePlantSource : public QObject
{
    Q_OBJECT

private slots:
    void readsEveryNode();
    void outsidePatchShowsOnAnnouncement();
    void nodeThatStopsAnsweringIsMarked();
    void readsAtBoundedPace();
    void heldReadsWaitForTheRelease();
    void readsInTheNodesVersion();
};

namespace {

// Makes a node answer from a fixture document: "self" as an object, the four lists as arrays.
// Serving the same node again is how a test changes what the node reports.
void serve(FakeNode &node, const QJsonObject &document)
{
    const QByteArray base(nodeApiPath);
    node.respondJson("GET", base + "/self",
                     QJsonDocument(document.value(QLatin1String("self")).toObject()).toJson());
    // With "self" these make the five documents of one read; the version listing makes the six
    // requests counted below.
    for (const char *list : {"devices", "flows", "senders", "receivers"}) {
        node.respondJson("GET", base + '/' + list + '/',
                         QJsonDocument(document.value(QLatin1String(list)).toArray()).toJson());
    }
}

struct TwoNodes
{
    FakeNode tx;
    FakeNode rx;
    // Declared after the nodes, as members are built in that order and the fixture needs both
    // addresses.
    PlantFixture fixture {tx.address(), rx.address()};

    TwoNodes()
    {
        serve(tx, fixture.nodeDocument(QStringLiteral("studio-tx-1")));
        serve(rx, fixture.nodeDocument(QStringLiteral("studio-rx-1")));
    }
    QStringList addresses() const { return {tx.address(), rx.address()}; }
};

QString receivingOf(const ReceiverTableModel &model, const QString &id)
{
    // The row is looked up by id on each call, so a text polled while the plant changes still
    // belongs to the same receiver.
    return model.text(model.rowOf(id), ReceiverTableModel::Receiving);
}

} // namespace

void tst_NodePlantSource::readsEveryNode()
{
    TwoNodes nodes;
    NodePlantSource source([&nodes] { return nodes.addresses(); });
    ReceiverTableModel model(&source);
    // No call starts the reading: the count reaches the fixture's six receivers as the event loop
    // runs.
    QTRY_COMPARE(model.rowCount(), 6);
    // The receiver is on one node and its sender on the other, so this text needs both reads
    // brought together.
    QCOMPARE(receivingOf(
                 model, nodes.fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"))),
             QStringLiteral("Video 1 @ studio-tx-1"));
    QCOMPARE(
        receivingOf(model, nodes.fixture.id(QStringLiteral("receivers"), QStringLiteral("Tally"))),
        QStringLiteral("Not controllable"));
    QCOMPARE(source.snapshot()
                 .nodes()
                 .value(nodes.fixture.id(QStringLiteral("nodes"), QStringLiteral("studio-rx-1")))
                 .address,
             nodes.rx.address());
}

void tst_NodePlantSource::outsidePatchShowsOnAnnouncement()
{
    TwoNodes nodes;
    NodePlantSource source([&nodes] { return nodes.addresses(); });
    ReceiverTableModel model(&source);
    // The first read has to be in before the patch is made, or it could pick the patch up itself
    // and prove nothing about nodeChanged().
    QTRY_COMPARE(model.rowCount(), 6);
    const QString monitorB
        = nodes.fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    QCOMPARE(receivingOf(model, monitorB), QStringLiteral("Not receiving"));

    // Another controller patches Monitor B; the node bumps its ver_rcv.
    QJsonArray receivers = nodes.fixture.list(QStringLiteral("receivers"));
    for (int i = 0; i < receivers.size(); ++i) {
        QJsonObject receiver = receivers.at(i).toObject();
        if (receiver.value(QLatin1String("id")).toString() == monitorB) {
            receiver.insert(QStringLiteral("subscription"),
                            QJsonObject {{"sender_id",
                                          nodes.fixture.id(QStringLiteral("senders"),
                                                           QStringLiteral("Video 1"))},
                                         {"active", true}});
            // QJsonArray::at() gives a copy, so the edited receiver has to be put back.
            receivers.replace(i, receiver);
        }
    }
    nodes.fixture.setList(QStringLiteral("receivers"), receivers);
    serve(nodes.rx, nodes.fixture.nodeDocument(QStringLiteral("studio-rx-1")));
    nodes.rx.clearRequests();
    source.nodeChanged(nodes.rx.address());
    // At once, not after the period.
    QTRY_COMPARE_WITH_TIMEOUT(receivingOf(model, monitorB), QStringLiteral("Video 1 @ studio-tx-1"),
                              NodePlantSource::periodMs / 2);
}

void tst_NodePlantSource::nodeThatStopsAnsweringIsMarked()
{
    // Held by pointer so that both nodes can be destroyed while the source lives on. What is
    // needed afterwards is copied out first, and the source's callback captures the copied
    // addresses, not the nodes.
    auto nodes = std::make_unique<TwoNodes>();
    const QString rxAddress = nodes->rx.address();
    const QStringList addresses = nodes->addresses();
    const QString tally = nodes->fixture.id(QStringLiteral("receivers"), QStringLiteral("Tally"));
    const QString video = nodes->fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"));
    NodePlantSource source([addresses] { return addresses; });
    ReceiverTableModel model(&source);
    QTRY_COMPARE(model.rowCount(), 6);
    nodes.reset(); // both nodes go
    source.nodeChanged(rxAddress);
    QTRY_VERIFY(receivingOf(model, tally).startsWith(QLatin1String("Node not answering: ")));
    // Nothing listens at the address any more, so the reason given after the prefix is a refused
    // connection.
    QVERIFY(receivingOf(model, tally).contains(QLatin1String("refused")));
    // The rows stay, marked.
    QCOMPARE(model.rowCount(), 6);
    QVERIFY(source.snapshot().senders().contains(video));
}

void tst_NodePlantSource::readsAtBoundedPace()
{
    // Three nodes more than may be read at once, so that some have to wait.
    constexpr int nodeCount = NodePlantSource::maxReads + 3;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    QStringList addresses;
    const PlantFixture fixture;
    for (int i = 0; i < nodeCount; ++i) {
        nodes.push_back(std::make_unique<FakeNode>());
        serve(*nodes.back(), fixture.nodeDocument(QStringLiteral("studio-tx-1")));
        // Slow answers keep the first reads open over the 100 ms wait below; a read that ended
        // sooner would let another node in and spoil the second count.
        nodes.back()->delayAnswers(300);
        addresses.append(nodes.back()->address());
    }
    // Counts the nodes asked at least once, not the requests, since one read sends several.
    const auto nodesAsked = [&nodes] {
        int asked = 0;
        for (const auto &node : nodes)
            asked += node->requests().isEmpty() ? 0 : 1;
        return asked;
    };
    NodePlantSource source([addresses] { return addresses; });
    QTRY_COMPARE(nodesAsked(), NodePlantSource::maxReads);
    // The others wait for a read to end.
    QTest::qWait(100);
    QCOMPARE(nodesAsked(), NodePlantSource::maxReads);
    QTRY_COMPARE(nodesAsked(), nodeCount);
    // Its version listing, then its five lists in that version.
    for (const auto &node : nodes)
        QTRY_COMPARE(node->requests().size(), 6);

    // Read once: not again before the period is over, however often the source looks.
    for (const auto &node : nodes)
        node->clearRequests();
    // A direct look, then more than one tick interval of waiting: neither may start a second read.
    source.tick();
    QTest::qWait(NodePlantSource::tickMs + 200);
    QCOMPARE(nodesAsked(), 0);
}

// While held, a node only due is not read; one that changed is, and the rest once released.
void tst_NodePlantSource::heldReadsWaitForTheRelease()
{
    const PlantFixture fixture;
    FakeNode changed;
    FakeNode due;
    for (FakeNode *node : {&changed, &due})
        serve(*node, fixture.nodeDocument(QStringLiteral("studio-tx-1")));
    const QStringList addresses {changed.address(), due.address()};
    NodePlantSource source([addresses] { return addresses; });
    // Held before the event loop has turned, so that tick() meets both nodes due but held. Two
    // holds are taken for the nesting check below.
    source.holdReads();
    source.holdReads();
    source.tick();
    source.nodeChanged(changed.address());
    QTRY_COMPARE(changed.requests().size(), 6);
    QVERIFY(due.requests().isEmpty());
    // Holds nest: one release of two leaves it held.
    source.releaseReads();
    source.tick();
    // No signal tells that a read did not start, so it gets 300 ms to show itself.
    QTest::qWait(300);
    QVERIFY(due.requests().isEmpty());
    source.releaseReads();
    QTRY_COMPARE(due.requests().size(), 6);
}

// A node that offers v1.2 only is read in v1.2, its version learnt from its listing.
void tst_NodePlantSource::readsInTheNodesVersion()
{
    FakeNode node;
    // One server stands for both of the fixture's nodes, so its address is given twice.
    const PlantFixture fixture {node.address(), node.address()};
    const QJsonObject document = fixture.nodeDocument(QStringLiteral("studio-rx-1"));
    // The documents are served under v1.2 alone, so the rows can fill only if the source takes the
    // version from this listing.
    node.respondJson("GET", "/x-nmos/node/", R"(["v1.0/","v1.1/","v1.2/"])");
    node.respondJson("GET", "/x-nmos/node/v1.2/self",
                     QJsonDocument(document.value(QLatin1String("self")).toObject()).toJson());
    for (const char *list : {"devices", "flows", "senders", "receivers"}) {
        node.respondJson("GET", QByteArray("/x-nmos/node/v1.2/") + list + '/',
                         QJsonDocument(document.value(QLatin1String(list)).toArray()).toJson());
    }
    NodePlantSource source([&node] { return QStringList {node.address()}; });
    ReceiverTableModel model(&source);
    QTRY_COMPARE(model.rowCount(), document.value(QLatin1String("receivers")).toArray().size());
    QCOMPARE(NodeApiVersion::of(node.address()), QStringLiteral("v1.2"));
}

QTEST_MAIN(tst_NodePlantSource)
#include "tst_nodeplantsource.moc"
