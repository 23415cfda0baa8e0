#include "app/devicelists.h"
#include "app/nodemerge.h"
#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/nodefixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

constexpr int senderCount = 100000;
constexpr int listingTimeoutMs = 120000;

// Ids in the IS-04 pattern, distinct per resource and kind.
QString resourceId(int index, int kind)
{
    return QStringLiteral("%1-0000-4000-8000-%2")
        .arg(index, 8, 16, QLatin1Char('0'))
        .arg(kind, 12, 16, QLatin1Char('0'));
}

// The labels come in a scattered order, so that every entry lands somewhere inside the box.
QString labelOf(int index)
{
    return QStringLiteral("Video %1").arg((index * 7919) % senderCount, 6, 10, QLatin1Char('0'));
}

// A node with this many video senders, each with its own flow.
NodeFixture largeNode(const QString &address)
{
    NodeFixture node("transmitter-node");
    QJsonArray senders;
    QJsonArray flows;
    for (int i = 0; i < senderCount; ++i) {
        const QString flowId = resourceId(i, 2);
        flows.append(QJsonObject {{"id", flowId}, {"format", videoFormat}});
        senders.append(QJsonObject {
            {"id", resourceId(i, 1)},
            {"label", labelOf(i)},
            {"flow_id", flowId},
            {"manifest_href", QStringLiteral("http://%1/sdp/%2").arg(address).arg(i)}});
    }
    node.setList("senders", senders);
    node.setList("flows", flows);
    return node;
}

// The largest gap between the GUI thread's turns at a 5 ms timer.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            const qint64 now = clock.elapsed();
            largestGapMs = qMax(largestGapMs, now - last);
            last = now;
        });
        clock.start();
        timer.start(5);
    }

    qint64 largestGapMs = 0;

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
};

// The rows that went into or out of a box between two turns of the event loop, at most. The
// counter's turn is a posted call that posts the next one, so each of the lists' own posted
// turns falls between two of its turns.
class TurnWatch : public QObject
{
public:
    explicit TurnWatch(QAbstractItemModel *model)
    {
        connect(model, &QAbstractItemModel::rowsInserted, this, &TurnWatch::rowsChanged);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TurnWatch::rowsChanged);
        turn();
    }

    int largestTurnRows = 0;
    int turns = 0;

private:
    void rowsChanged(const QModelIndex &, int first, int last)
    {
        rowsThisTurn += last - first + 1;
        largestTurnRows = qMax(largestTurnRows, rowsThisTurn);
    }
    void turn()
    {
        ++turns;
        rowsThisTurn = 0;
        QTimer::singleShot(0, this, &TurnWatch::turn);
    }

    int rowsThisTurn = 0;
};

QUrl selfUrl(quint16 port)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/x-nmos/node/v1.3/self").arg(port));
}

} // namespace

class tst_LargeNodeList : public QObject
{
    Q_OBJECT

private slots:
    void listedAndLookedUp();
};

// One node answering a very long sender list: the merge ends with every entry in order, put
// into the box a bounded block per event-loop turn, and Connect's look-up of one sender by id
// finds it. The largest stalls are printed; their goal is the benchmark's to show.
void tst_LargeNodeList::listedAndLookedUp()
{
    FakeNode tx;
    // Only the lists: no manifest or staged endpoint is asked for here.
    tx.serveNodeLists(QJsonDocument(largeNode(tx.address()).document(tx.address())));
    QComboBox transmitters;
    QComboBox receivers;
    for (QComboBox *box : {&transmitters, &receivers}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    DeviceLists lists(&transmitters, &receivers);
    NodeMerge merge(&lists);

    QElapsedTimer total;
    total.start();
    qint64 listingMs = 0;
    qint64 listingStallMs = 0;
    {
        StallWatch watch;
        TurnWatch turns(transmitters.model());
        merge.mergeDiscovered("Big Tx", selfUrl(tx.port()));
        QVERIFY(QTest::qWaitFor([&] { return merge.isIdle(); }, listingTimeoutMs));
        listingMs = total.elapsed();
        listingStallMs = watch.largestGapMs;
        QVERIFY2(turns.largestTurnRows <= DeviceLists::rowsPerTurn,
                 qPrintable(QString::number(turns.largestTurnRows)));
        QVERIFY(turns.turns > senderCount / DeviceLists::rowsPerTurn);
    }

    QStringList expected;
    for (int i = 0; i < senderCount; ++i)
        expected.append(QStringLiteral("Big Tx (%1-%2)").arg(tx.address(), labelOf(i)));
    std::sort(expected.begin(), expected.end());
    QCOMPARE(transmitters.count(), senderCount);
    QStringList shown;
    for (int i = 0; i < transmitters.count(); ++i)
        shown.append(transmitters.itemText(i));
    QCOMPARE(shown, expected);

    // The last sender listed, where a walk of the list ends.
    const QString wanted = resourceId(senderCount - 1, 1);
    NmosClient client;
    NmosClient::SenderInfo sender;
    total.restart();
    qint64 lookUpStallMs = 0;
    {
        StallWatch watch;
        {
            // As Connect looks it up: within one command's scope.
            NmosClient::ListCache command(client);
            QVERIFY(client.findSender(tx.address(), NmosClient::Video, sender, wanted));
        }
        // The watch's next turn records the time the look-up held the thread after the answer.
        QTest::qWait(10);
        lookUpStallMs = watch.largestGapMs;
    }
    const qint64 lookUpMs = total.elapsed();
    QCOMPARE(sender.id, wanted);
    QCOMPARE(sender.label, labelOf(senderCount - 1));
    QCOMPARE(sender.address, tx.address());

    // The node goes away again.
    total.restart();
    qint64 removalStallMs = 0;
    {
        StallWatch watch;
        TurnWatch turns(transmitters.model());
        lists.removeNode(tx.address());
        QVERIFY(QTest::qWaitFor([&] { return lists.isSettled(); }, listingTimeoutMs));
        // The watch's next turn records the time the last step held the thread.
        QTest::qWait(10);
        removalStallMs = watch.largestGapMs;
        QVERIFY2(turns.largestTurnRows <= DeviceLists::rowsPerTurn,
                 qPrintable(QString::number(turns.largestTurnRows)));
    }
    const qint64 removalMs = total.elapsed();
    QCOMPARE(transmitters.count(), 0);
    QCOMPARE(lists.senderCount(), 0);

    qInfo("%d senders: listed in %lld ms, largest stall %lld ms; look-up by id %lld ms, "
          "largest stall %lld ms; removed in %lld ms, largest stall %lld ms",
          senderCount, listingMs, listingStallMs, lookUpMs, lookUpStallMs, removalMs,
          removalStallMs);
}

QTEST_MAIN(tst_LargeNodeList)
#include "tst_largenodelist.moc"
