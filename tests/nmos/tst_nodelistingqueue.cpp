/*
 * Checks the queue that lists many nodes with only a few listings at a time: its width and order,
 * what a hung node holds up, repeated requests, holding and releasing, and the connections it
 * uses. Each test starts small fake nodes, queues them with callbacks that count or note the
 * results, and lets the event loop run until the counts are reached. The nodes and counters are
 * locals captured by reference, so every test waits for its callbacks before it returns. Counts
 * are written in terms of maxRunning, so the tests hold when that limit changes.
 */
#include "nmos/nodelistingqueue.h"

#include "nmos/nmosclient.h"
#include "support/fakenode.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A node with one video sender and one video receiver, answering after delayMs.
std::unique_ptr<FakeNode> smallNode(int delayMs = 0)
{
    auto node = std::make_unique<FakeNode>();
    node->respondJson("GET", "/x-nmos/node/v1.3/flows/",
                      R"([{"id":"5fbec3b1-1b0f-417d-9059-8b94a47197ed",
                           "format":"urn:x-nmos:format:video"}])");
    node->respondJson("GET", "/x-nmos/node/v1.3/senders/",
                      R"([{"id":"171d5c80-7fe3-4f31-8c1f-a2b1b5e2e6a0","label":"Cam",
                           "flow_id":"5fbec3b1-1b0f-417d-9059-8b94a47197ed"}])");
    node->respondJson("GET", "/x-nmos/node/v1.3/receivers/",
                      R"([{"id":"d0a9a3b5-8b43-4f8e-9a4f-3b3c2d0f8e11","label":"Mon",
                           "format":"urn:x-nmos:format:video"}])");
    // The delay keeps a listing under way long enough for others to overlap with it; 0 leaves the
    // answers undelayed.
    node->delayAnswers(delayMs);
    return node;
}

// The version is given, so no version listing is asked for and each listing makes exactly
// requestsPerNode requests.
NodeListing::Node target(const FakeNode &node)
{
    return {node.address(), QStringLiteral("Node"), node.address(), QStringLiteral("v1.3")};
}

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size();
}

} // namespace

class tst_NodeListingQueue : public QObject
{
    Q_OBJECT

private slots:
    void fewAtATimeInOrder();
    void slowNodeHoldsOnlyItsPlace();
    void nodeAskedAgainWhileWaitingListedOnce();
    void heldQueueStartsNothing();
    void listsWhileBlockingExchangesFillNestingLimit();
    void noConnectionKeptPerNode();
    void everyNodeAskedToClose();

private:
    // Serves only the blocking exchanges of the nesting test; the queues are created without it.
    QNetworkAccessManager manager;
};

void tst_NodeListingQueue::fewAtATimeInOrder()
{
    // Three times the limit, so that two thirds of the nodes have to wait for a place.
    constexpr int nodeCount = 3 * NodeListingQueue::maxRunning;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    NodeListingQueue queue;
    QList<int> asked; // nodes in the order of their first request
    QList<int> done;
    int widest = 0;
    for (int i = 0; i < nodeCount; ++i) {
        nodes.push_back(smallNode(30));
        // i is captured by value, since the loop variable has moved on by the time a request
        // arrives.
        connect(nodes.back().get(), &FakeNode::requestReceived, this, [&, i] {
            if (!asked.contains(i))
                asked.append(i);
            // Nodes that have been asked less those that are done are the ones under way. The
            // highest value seen must be exactly maxRunning: more breaks the limit, less leaves
            // places unused.
            widest = qMax(widest, asked.size() - done.size());
        });
    }
    for (int i = 0; i < nodeCount; ++i)
        queue.list(target(*nodes.at(i)), [&, i](const NodeListing::Result &result) {
            QCOMPARE(result.senders.size(), 1);
            done.append(i);
        });
    QSignalSpy idle(&queue, &NodeListingQueue::idle);

    QTRY_COMPARE(done.size(), nodeCount);
    QCOMPARE(widest, NodeListingQueue::maxRunning);
    // No list is asked for twice, and none is skipped under load.
    for (int i = 0; i < nodeCount; ++i)
        QCOMPARE(nodes.at(i)->requests().size(), NodeListing::requestsPerNode);
    // The first ones asked for ran first, together.
    QList<int> first = asked.mid(0, NodeListingQueue::maxRunning);
    // The nodes of the first batch may be reached in any order among themselves, so only the set
    // is compared: sorted, it must be 0 up to maxRunning - 1.
    std::sort(first.begin(), first.end());
    for (int i = 0; i < NodeListingQueue::maxRunning; ++i)
        QCOMPARE(first.at(i), i);
    // idle comes once when all work is done, not after each node or batch.
    QCOMPARE(idle.size(), 1);
    QVERIFY(queue.isIdle());
}

// A node that never answers is listed first; every node after it is listed meanwhile.
void tst_NodeListingQueue::slowNodeHoldsOnlyItsPlace()
{
    FakeNode hung;
    HttpResponse never;
    never.delivery = HttpResponse::Delivery::NeverAnswer;
    for (const char *list : {"flows", "senders", "receivers"})
        hung.respond("GET", QByteArray("/x-nmos/node/v1.3/") + list + '/', never);
    // Twice the limit, so the fast nodes have to pass through the places the hung one leaves free.
    std::vector<std::unique_ptr<FakeNode>> nodes;
    for (int i = 0; i < 2 * NodeListingQueue::maxRunning; ++i)
        nodes.push_back(smallNode());
    NodeListingQueue queue;
    bool hungDone = false;
    int fastDone = 0;

    queue.list(target(hung), [&](const NodeListing::Result &) { hungDone = true; });
    for (const auto &node : nodes)
        queue.list(target(*node), [&](const NodeListing::Result &) { ++fastDone; });

    QTRY_COMPARE(fastDone, int(nodes.size()));
    // The hung listing is still the only one running, so the others got past it and did not wait
    // for it to end.
    QVERIFY(!hungDone);
    QCOMPARE(queue.running(), 1);
    // Its requests end by the transfer timeout, and the callback is called even then.
    QTRY_VERIFY_WITH_TIMEOUT(hungDone, 2 * NmosClient::transferTimeoutMs);
}

void tst_NodeListingQueue::nodeAskedAgainWhileWaitingListedOnce()
{
    std::vector<std::unique_ptr<FakeNode>> busy;
    NodeListingQueue queue;
    // Fills every place with slow nodes, so that the node asked for next has to wait.
    for (int i = 0; i < NodeListingQueue::maxRunning; ++i) {
        busy.push_back(smallNode(100));
        queue.list(target(*busy.back()), [](const NodeListing::Result &) {});
    }
    const std::unique_ptr<FakeNode> node = smallNode();
    QStringList done;

    queue.list(target(*node), [&](const NodeListing::Result &) { done.append("first"); });
    queue.list(target(*node), [&](const NodeListing::Result &) { done.append("second"); });
    // The busy nodes count one each and the node asked for twice only once. Nothing can have
    // finished yet, as the event loop has not run since.
    QCOMPARE(queue.queued(), NodeListingQueue::maxRunning + 1);

    // Both callers are answered from the single listing, in the order in which they asked.
    QTRY_COMPARE(done, QStringList({"first", "second"}));
    QCOMPARE(node->requests().size(), NodeListing::requestsPerNode);
}

void tst_NodeListingQueue::heldQueueStartsNothing()
{
    const std::unique_ptr<FakeNode> first = smallNode(100);
    const std::unique_ptr<FakeNode> second = smallNode();
    NodeListingQueue queue;
    int done = 0;
    queue.list(target(*first), [&](const NodeListing::Result &) { ++done; });
    // The first listing has to be running before the hold, or it would be held back as well.
    QTRY_COMPARE(queue.running(), 1);

    queue.hold();
    // Holds are counted: after two of them, the first release below must not start anything.
    queue.hold();
    queue.list(target(*second), [&](const NodeListing::Result &) { ++done; });
    QTRY_COMPARE(done, 1); // the one under way finishes
    // Gives a listing started by mistake the chance to show itself; without it the checks below
    // could pass too early.
    QCoreApplication::processEvents();
    queue.release();
    QCoreApplication::processEvents();
    QCOMPARE(queue.queued(), 1);
    QVERIFY(second->requests().isEmpty());

    // The second release evens out the holds, and the node that waited is listed.
    queue.release();
    QTRY_COMPARE(done, 2);
    QVERIFY(queue.isIdle());
}

// Four blocking exchanges fill the client's nesting limit when a node is reported; the
// listing needs no room there.
void tst_NodeListingQueue::listsWhileBlockingExchangesFillNestingLimit()
{
    FakeNode slow;
    HttpResponse answer = HttpResponse::json("[1]");
    // Each exchange stays open for 300 ms, long enough for the next level to start inside it.
    answer.delayMs = 300;
    slow.respond("GET", "/slow", answer);
    const std::unique_ptr<FakeNode> node = smallNode();
    NodeListingQueue queue;
    int senders = -1;
    int depthAtList = -1;

    // Builds the nesting by calling itself. Each level sets a zero timer and then blocks; the
    // event loop of the blocking call fires the timer and so enters the next level. With a limit
    // of 4, levels 1 to 4 block and level 5 finds the depth at 4 and queues the listing.
    std::function<void(int)> nest = [&](int level) {
        if (level > NmosClient::maxRequestDepth) {
            depthAtList = NmosClient::currentRequestDepth();
            queue.list(target(*node),
                       [&](const NodeListing::Result &result) { senders = result.senders.size(); });
            return;
        }
        QTimer::singleShot(0, [&nest, level] { nest(level + 1); });
        NmosClient::blockingGet(&manager, slow.url("/slow"));
    };
    // Returns only when all the nested exchanges have ended, as each waits inside the one before.
    nest(1);

    // Proves that the limit really was reached when the node was queued; otherwise the test would
    // show nothing.
    QCOMPARE(depthAtList, NmosClient::maxRequestDepth);
    QTRY_COMPARE(senders, 1);
}

void tst_NodeListingQueue::noConnectionKeptPerNode()
{
    if (!QDir(QStringLiteral("/proc/self/fd")).exists())
        QSKIP("needs /proc/self/fd");
    constexpr int nodeCount = 4 * NodeListingQueue::maxRunning;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    // The nodes are started before the first count, so the sockets they listen on are part of it.
    for (int i = 0; i < nodeCount; ++i)
        nodes.push_back(smallNode());
    NodeListingQueue queue;
    const int before = openDescriptors();
    int done = 0;

    for (const auto &node : nodes)
        queue.list(target(*node), [&](const NodeListing::Result &) { ++done; });

    // Sockets may close a little after the last callback, so the count below is tried again until
    // it settles. The room of 8 does not grow with the number of nodes.
    QTRY_COMPARE(done, nodeCount);
    // What the network layer itself keeps (its wake-up pipes) is not per node.
    QTRY_VERIFY2(
        openDescriptors() < before + 8,
        qPrintable(
            QStringLiteral("%1 descriptors open, %2 before").arg(openDescriptors()).arg(before)));
}

// A connection a node kept open after its answer would be a descriptor per node.
void tst_NodeListingQueue::everyNodeAskedToClose()
{
    // One more than two full batches, so places are reused and the last node runs without a full
    // batch.
    constexpr int nodeCount = 2 * NodeListingQueue::maxRunning + 1;
    std::vector<std::unique_ptr<FakeNode>> nodes;
    for (int i = 0; i < nodeCount; ++i)
        nodes.push_back(smallNode());
    NodeListingQueue queue;
    int done = 0;

    for (const auto &node : nodes)
        queue.list(target(*node), [&](const NodeListing::Result &) { ++done; });

    QTRY_COMPARE(done, nodeCount);
    for (const auto &node : nodes) {
        QCOMPARE(node->requests().size(), NodeListing::requestsPerNode);
        for (const HttpRequest &request : node->requests())
            QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));
    }
}

QTEST_MAIN(tst_NodeListingQueue)
#include "tst_nodelistingqueue.moc"
