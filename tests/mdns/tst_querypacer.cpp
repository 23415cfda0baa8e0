/*
 * Tests how questions asked through a query pacer leave as multicast messages: at once while a
 * burst lasts, then gathered and sent on a timer. Each test makes its own FakeServer, takes the
 * pacer that belongs to it, asks questions, moves the manual clock and looks at the messages the
 * server recorded. Timer must be on the manual clock before any of this, because the tests step
 * time to the millisecond. Except for the burst test, they use up the burst and clear the record
 * first, so that their own questions have to wait.
 */
#include "mdns/querypacer.h"

#include "fakeserver.h"
#include "mdns/messagewriter.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {
Query question(int i)
{
    return Query("host-" + QByteArray::number(i) + ".local.", A);
}

int questionsIn(const QList<Message> &messages)
{
    int questions = 0;
    for (const Message &message : messages)
        questions += message.queries().size();
    return questions;
}
} // namespace

class tst_QueryPacer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timer::setManualClock(true); }
    void burstThenPaced();
    void questionAskedTwiceLeavesOnce();
    void waitingIsBounded();
    void questionOfAGoneCacheIsDropped();

private:
    // Uses up a whole burst, so that what is asked next waits.
    static void spendBurst(QueryPacer *pacer)
    {
        // Ten quiet seconds give the pacer its full burst back, whatever the test used before, so
        // the loop below spends exactly that burst.
        Timer::advance(10000);
        // The hosts are numbered -1, -2 and so on, apart from those the tests ask for, which count
        // up from 0 or have a name of their own.
        for (int i = 0; i < QueryPacer::MaximumBurst; ++i)
            pacer->ask({question(-1 - i)}, nullptr);
    }
};

void tst_QueryPacer::burstThenPaced()
{
    FakeServer server;
    QueryPacer *pacer = QueryPacer::of(&server);
    QCOMPARE(QueryPacer::of(&server), pacer);
    for (int i = 0; i < QueryPacer::MaximumBurst; ++i)
        pacer->ask({question(i)}, nullptr);
    QCOMPARE(server.multicast.size(), QueryPacer::MaximumBurst);

    // A flood of new hosts: one send every tenth of a second, all waiting questions in it.
    for (int i = 0; i < 300; ++i)
        pacer->ask({question(1000 + i)}, nullptr);
    QCOMPARE(server.multicast.size(), QueryPacer::MaximumBurst);
    // At a tenth of a second per send the clock stops here at 99 of 100 ms, when nothing may have
    // left; the single millisecond below completes the interval.
    Timer::advance(1000 / QueryPacer::SendsPerSecond - 1);
    QCOMPARE(server.multicast.size(), QueryPacer::MaximumBurst);
    Timer::advance(1);
    QCOMPARE(server.multicast.size(), QueryPacer::MaximumBurst + 1);
    QCOMPARE(server.multicast.last().queries().size(), 300);
    QVERIFY(writeMessage(server.multicast.last()).size() <= 9000);

    // One question alone waits as well: the paced send just made did not give the burst back.
    pacer->ask({question(2000)}, nullptr);
    QCOMPARE(server.multicast.size(), QueryPacer::MaximumBurst + 1);
    Timer::advance(1000 / QueryPacer::SendsPerSecond);
    QCOMPARE(server.multicast.size(), QueryPacer::MaximumBurst + 2);

    // Quiet for a while, it may burst again.
    Timer::advance(10000);
    server.multicast.clear();
    for (int i = 0; i < QueryPacer::MaximumBurst; ++i)
        pacer->ask({question(i)}, nullptr);
    QCOMPARE(server.multicast.size(), QueryPacer::MaximumBurst);
}

void tst_QueryPacer::questionAskedTwiceLeavesOnce()
{
    FakeServer server;
    QueryPacer *pacer = QueryPacer::of(&server);
    Cache known;
    known.addRecord(records::address("studio.local.", "192.0.2.7"));
    Cache other;

    spendBurst(pacer);
    server.multicast.clear();
    const Query studio("studio.local.", A);
    pacer->ask({studio}, &known);
    // Names match without regard to case, so the first question here is the one already waiting,
    // while AAAA for the same name is a second one: three asked, two sent.
    pacer->ask({Query("STUDIO.local.", A), Query("studio.local.", AAAA)}, &known);
    Timer::advance(1000);
    QCOMPARE(server.multicast.size(), 1);
    QCOMPARE(server.multicast.first().queries().size(), 2);
    // Both calls named the same cache, and its address goes along once as a known answer.
    QCOMPARE(server.multicast.first().records().size(), 1);
    QCOMPARE(server.multicast.first().records().first().address(),
             QHostAddress(QStringLiteral("192.0.2.7")));

    // Askers knowing different answers: none are listed, so each hears all.
    spendBurst(pacer);
    server.multicast.clear();
    pacer->ask({studio}, &known);
    pacer->ask({studio}, &other);
    Timer::advance(1000);
    QCOMPARE(server.multicast.size(), 1);
    QCOMPARE(server.multicast.first().queries().size(), 1);
    QVERIFY(server.multicast.first().records().isEmpty());
}

void tst_QueryPacer::waitingIsBounded()
{
    FakeServer server;
    QueryPacer *pacer = QueryPacer::of(&server);
    spendBurst(pacer);
    server.multicast.clear();
    for (int i = 0; i < QueryPacer::MaximumWaiting + 100; ++i)
        pacer->ask({question(i)}, nullptr);
    // A second has room for several paced sends, so the questions are counted over all messages;
    // the 100 beyond the maximum must not turn up in any of them.
    Timer::advance(1000);
    QCOMPARE(questionsIn(server.multicast), QueryPacer::MaximumWaiting);
    for (const Message &packet : qAsConst(server.multicast)) {
        QVERIFY(writeMessage(packet).size() <= 9000);
        QVERIFY(!packet.isTruncated());
    }
}

void tst_QueryPacer::questionOfAGoneCacheIsDropped()
{
    FakeServer server;
    QueryPacer *pacer = QueryPacer::of(&server);
    spendBurst(pacer);
    server.multicast.clear();
    {
        // The cache dies at the end of this block while its question still waits; the clock moves
        // only afterwards.
        Cache gone;
        pacer->ask({question(1)}, &gone);
    }
    Timer::advance(1000);
    QVERIFY(server.multicast.isEmpty());
}

QTEST_MAIN(tst_QueryPacer)
#include "tst_querypacer.moc"
