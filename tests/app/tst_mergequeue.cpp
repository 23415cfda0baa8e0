#include "app/mergequeue.h"

#include "nmos/nmosclient.h"
#include "support/fakenode.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <QtTest>

#include <functional>

class tst_MergeQueue : public QObject
{
    Q_OBJECT

private slots:
    void mergesArrivingMeanwhileRunAfterwardInOrder();
    void mergeAtNestingLimitWaitsForRoom();

private:
    QNetworkAccessManager manager;
};

// Each merge arrives from its own timer while the first one waits for its node; run nested,
// every one would wait one level deeper.
void tst_MergeQueue::mergesArrivingMeanwhileRunAfterwardInOrder()
{
    FakeNode node;
    HttpResponse slow = HttpResponse::json("[1]");
    slow.delayMs = 200;
    node.respond("GET", "/slow", slow);

    MergeQueue queue;
    QStringList log;
    int deepest = 0;
    const auto merge = [&](const QString &name) {
        return [&, name] {
            log.append(name + " starts");
            deepest = qMax(deepest, NmosClient::currentRequestDepth());
            NmosClient::blockingGet(&manager, node.url("/slow"));
            log.append(name + " ends");
        };
    };
    for (const QString &name : QStringList {"second", "third", "fourth"})
        QTimer::singleShot(0, &queue, [&, name] { queue.run(merge(name)); });
    queue.run(merge("first"));

    QCOMPARE(log,
             QStringList({"first starts", "first ends", "second starts", "second ends",
                          "third starts", "third ends", "fourth starts", "fourth ends"}));
    QCOMPARE(deepest, 0); // no merge ran inside another's wait
}

// Four exchanges fill the client's nesting limit when a node is reported; its merge must run
// once there is room again instead of having its requests refused.
void tst_MergeQueue::mergeAtNestingLimitWaitsForRoom()
{
    FakeNode node;
    HttpResponse slow = HttpResponse::json("[1]");
    slow.delayMs = 150;
    node.respond("GET", "/slow", slow);
    node.respondJson("GET", "/merge", "[2]");

    MergeQueue queue;
    QByteArray merged;
    int depthAtMerge = -1;
    std::function<void(int)> nest = [&](int level) {
        if (level > NmosClient::maxRequestDepth) {
            queue.run([&] {
                depthAtMerge = NmosClient::currentRequestDepth();
                merged = NmosClient::blockingGet(&manager, node.url("/merge"));
            });
            return;
        }
        QTimer::singleShot(0, [&nest, level] { nest(level + 1); });
        NmosClient::blockingGet(&manager, node.url("/slow"));
    };
    nest(1);

    QTRY_COMPARE(merged, QByteArray("[2]"));
    QVERIFY(depthAtMerge < NmosClient::maxRequestDepth);
}

QTEST_MAIN(tst_MergeQueue)
#include "tst_mergequeue.moc"
