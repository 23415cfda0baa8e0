#include "mdns/cache.h"

#include "fakeserver.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

// Moves the manual clock on to \a msec after \a start.
void advanceTo(qint64 start, qint64 msec)
{
    // Turns a time since start into a step from now. With the clock at start + 79999 and msec
    // 82000 the step is 2001, so calls in one test do not add up. Go through the times in rising
    // order, or the step turns negative.
    Timer::advance(start + msec - Timer::now());
}

} // namespace

class tst_Cache : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timer::setManualClock(true); }
    void refreshesThenExpires();
    void refreshedByNewAnswer();
    void shortLivedRecordRefreshedOnce();
    void goodbyeKeepsOneSecond();
    void cacheFlush_data();
    void cacheFlush();
    void cacheFlushSparesSamePacket();
    void lookup();
    void sizeBound();
    void keepsWorkingPastItsBound();
};

void tst_Cache::refreshesThenExpires()
{
    Cache cache;
    QSignalSpy queries(&cache, &Cache::shouldQuery);
    QSignalSpy expired(&cache, &Cache::recordExpired);
    const qint64 start = Timer::now();
    cache.addRecord(records::address("host.local.", "192.0.2.1", 100));

    // RFC 6762 section 5.2: at 80, 85, 90 and 95 % of the TTL, each with up to 2 % jitter.
    advanceTo(start, 79999);
    // One millisecond before 80 % of the 100 s TTL, so even the smallest jitter cannot have made a
    // query due.
    QCOMPARE(queries.count(), 0);
    int expected = 0;
    // Each stop is the end of a jitter window: 80 + 2, 85 + 2, 90 + 2 and 95 + 2 s. The next
    // window has not opened yet (82 is before 85), so exactly one more query is due at each stop.
    for (const qint64 seconds : {82, 87, 92, 97}) {
        advanceTo(start, seconds * 1000);
        QCOMPARE(queries.count(), ++expected);
    }
    QCOMPARE(queries.last().first().value<Record>().name(), QByteArray("host.local."));
    QCOMPARE(expired.count(), 0);
    advanceTo(start, 100000);
    QCOMPARE(expired.count(), 1);
    QCOMPARE(cache.size(), 0);
    // Expiry itself must not ask a fifth time.
    QCOMPARE(queries.count(), 4);
}

void tst_Cache::shortLivedRecordRefreshedOnce()
{
    Cache cache;
    QSignalSpy queries(&cache, &Cache::shouldQuery);
    const qint64 start = Timer::now();
    cache.addRecord(records::address("host.local.", "192.0.2.1", 4));

    // 80 to 95 % of four seconds lie within a second of each other: one query, not four.
    advanceTo(start, 4000);
    QCOMPARE(queries.count(), 1);
}

void tst_Cache::refreshedByNewAnswer()
{
    Cache cache;
    QSignalSpy expired(&cache, &Cache::recordExpired);
    const qint64 start = Timer::now();
    cache.addRecord(records::address("host.local.", "192.0.2.1", 10));
    advanceTo(start, 9000);
    cache.addRecord(records::address("host.local.", "192.0.2.1", 10));
    // The first answer would have run out at 10 s. The second came at 9 s and restarts the TTL,
    // which moves expiry to 9 + 10 = 19 s.
    advanceTo(start, 18000);
    QCOMPARE(expired.count(), 0);
    Record record;
    QVERIFY(cache.lookupRecord("host.local.", A, record));
    // A lookup hands out the TTL that is left, not the one received: 19 - 18 = 1 s.
    QCOMPARE(record.ttl(), quint32(1));
    advanceTo(start, 19000);
    QCOMPARE(expired.count(), 1);
}

void tst_Cache::goodbyeKeepsOneSecond()
{
    Cache cache;
    QSignalSpy expired(&cache, &Cache::recordExpired);
    cache.addRecord(records::ptr("_http._tcp.local.", "web._http._tcp.local."));
    // The last argument is a TTL of 0, which makes this the goodbye for the record with the same
    // name and target added above.
    cache.addRecord(records::ptr("_http._tcp.local.", "web._http._tcp.local.", 0));
    // RFC 6762 section 10.1: a goodbye leaves the record one more second.
    Timer::advance(999);
    QCOMPARE(expired.count(), 0);
    QCOMPARE(cache.lookupRecords("_http._tcp.local.", PTR).size(), 1);
    Timer::advance(1);
    QCOMPARE(expired.count(), 1);
    QVERIFY(cache.lookupRecords("_http._tcp.local.", PTR).isEmpty());

    // A goodbye for a record never seen leaves nothing behind.
    cache.addRecord(records::ptr("_http._tcp.local.", "other._http._tcp.local.", 0));
    QCOMPARE(cache.size(), 0);
}

void tst_Cache::cacheFlush_data()
{
    QTest::addColumn<int>("gapMsec");
    QTest::newRow("older_than_a_second") << 2000;
    // A service's single TXT replaced right after an answer must not linger for its TTL.
    QTest::newRow("single_valued_within_a_second") << 300;
}

void tst_Cache::cacheFlush()
{
    QFETCH(int, gapMsec);
    Cache cache;
    QSignalSpy expired(&cache, &Cache::recordExpired);
    cache.addRecord(records::txt("web._http._tcp.local.", {{"v", "1"}}));
    Timer::advance(gapMsec);
    cache.addRecord(records::txt("web._http._tcp.local.", {{"v", "2"}}));

    // The newest record is looked up first; the older one goes one second later.
    Record record;
    QVERIFY(cache.lookupRecord("web._http._tcp.local.", TXT, record));
    QCOMPARE(record.attributes().value("v"), QByteArray("2"));
    QCOMPARE(cache.size(), 2);
    Timer::advance(1000);
    QCOMPARE(expired.count(), 1);
    QCOMPARE(expired.first().first().value<Record>().attributes().value("v"), QByteArray("1"));
    QCOMPARE(cache.lookupRecords("web._http._tcp.local.", TXT).size(), 1);
}

void tst_Cache::cacheFlushSparesSamePacket()
{
    // RFC 6762 section 10.2: records of the set received within the last second stay.
    Cache cache;
    cache.addRecord(records::address("host.local.", "192.0.2.1"));
    cache.addRecord(records::address("host.local.", "192.0.2.2"));
    // Both addresses came in at the same clock reading. Five seconds is well past the one-second
    // flush delay, so a record marked for flushing would be gone by now.
    Timer::advance(5000);
    QCOMPARE(cache.lookupRecords("host.local.", A).size(), 2);
}

void tst_Cache::lookup()
{
    Cache cache;
    cache.addRecord(records::address("Host.Local.", "192.0.2.1"));
    cache.addRecord(records::address("host.local.", "2001:db8::1"));
    cache.addRecord(records::address("other.local.", "192.0.2.9"));
    Record record;
    // Stored as "Host.Local." and asked for as "HOST.local.": names match whatever their case.
    QVERIFY(cache.lookupRecord("HOST.local.", A, record));
    QCOMPARE(record.address(), QHostAddress(QStringLiteral("192.0.2.1")));
    // ANY takes both address types of this name, but not the record of other.local.
    QCOMPARE(cache.lookupRecords("host.local.", ANY).size(), 2);
    QVERIFY(!cache.lookupRecord("host.local.", SRV, record));

    // RFC 6762 section 7.1: only records with more than half their TTL left are known answers.
    QCOMPARE(cache.knownAnswers("host.local.", A).size(), 1);
    Timer::advance(61000);
    // After 61 s the record is past half its TTL but not at its end: it is no longer a known
    // answer, while a plain lookup still finds it.
    QVERIFY(cache.knownAnswers("host.local.", A).isEmpty());
    QCOMPARE(cache.lookupRecords("host.local.", A).size(), 1);
}

void tst_Cache::sizeBound()
{
    Cache cache;
    cache.setMaximumSize(10);
    QSignalSpy expired(&cache, &Cache::recordExpired);
    for (int i = 1; i <= 30; ++i) {
        // Different targets make 30 separate records instead of refreshing one. Their TTLs run
        // from 1001 to 1030 s.
        cache.addRecord(records::ptr("_http._tcp.local.",
                                     "s" + QByteArray::number(i) + "._http._tcp.local.",
                                     quint32(1000 + i)));
    }
    QCOMPARE(cache.size(), 10);
    // Records pushed out by the bound are reported through recordExpired too: 30 - 10 = 20.
    QCOMPARE(expired.count(), 20);
    // The records that would have lived longest are kept.
    const QList<Record> kept = cache.lookupRecords("_http._tcp.local.", PTR);
    // The ten that stay are 1021 to 1030. The clock has not moved, so the TTLs read back are still
    // the full ones.
    for (const Record &record : kept)
        QVERIFY(record.ttl() > 1020);
}

void tst_Cache::keepsWorkingPastItsBound()
{
    // Services of a flood, each a PTR, SRV, TXT and A record, three times what the cache holds.
    Cache cache;
    cache.setMaximumSize(4000);
    QSignalSpy expired(&cache, &Cache::recordExpired);
    const auto instance
        = [](int i) { return "n" + QByteArray::number(i) + "._nmos-node._tcp.local."; };
    const auto host = [](int i) { return "h" + QByteArray::number(i) + ".local."; };
    const int services = 3000;
    for (int i = 0; i < services; ++i) {
        cache.addRecord(records::ptr("_nmos-node._tcp.local.", instance(i)));
        cache.addRecord(records::srv(instance(i), host(i), 80));
        cache.addRecord(records::txt(instance(i), {{"api_ver", "v1.3"}}));
        cache.addRecord(
            records::address(host(i), QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256)));
        Timer::advance(10);
    }
    QCOMPARE(cache.size(), 4000);
    QCOMPARE(expired.count(), services * 4 - 4000);

    // The oldest went first; the newest are all there and look-ups find them.
    Record record;
    QVERIFY(!cache.lookupRecord(host(0), A, record));
    QVERIFY(!cache.lookupRecord(instance(0), SRV, record));
    QCOMPARE(expired.first().first().value<Record>(),
             records::ptr("_nmos-node._tcp.local.", instance(0)));
    const int last = services - 1;
    QVERIFY(cache.lookupRecord(host(last), A, record));
    QCOMPARE(record.address(), QHostAddress(QStringLiteral("10.0.11.183")));
    QVERIFY(cache.lookupRecord(instance(last), SRV, record));
    QCOMPARE(record.target(), host(last));
    QVERIFY(cache.contains(records::ptr("_nmos-node._tcp.local.", instance(last))));
    QVERIFY(!cache.contains(records::ptr("_nmos-node._tcp.local.", instance(0))));

    // Refreshing a kept record does not grow the cache; everything still expires in order.
    cache.addRecord(records::address(host(last), QStringLiteral("10.0.11.183")));
    QCOMPARE(cache.size(), 4000);
    Timer::advance(4500 * 1000);
    QCOMPARE(cache.size(), 0);
    QCOMPARE(expired.count(), services * 4);
}

QTEST_MAIN(tst_Cache)
#include "tst_cache.moc"
