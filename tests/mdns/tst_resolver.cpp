/*
 * Checks which queries a Resolver sends and which addresses it reports through resolved().
 * FakeServer records the queries and deliver() hands in responses; a Cache, where one is given,
 * supplies addresses known earlier and keeps those that arrive. Repeats and expiry follow the
 * manual clock, so they happen only on Timer::advance(). Cached addresses are reported from the
 * event loop, which is why some tests wait with QTRY_COMPARE, while an address from deliver() is
 * reported before that call returns.
 */
#include "mdns/resolver.h"

#include "fakeserver.h"

#include <QNetworkInterface>
#include <QtTest>

using namespace QMdnsEngine;

class tst_Resolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timer::setManualClock(true); }
    void queriesBothFamilies();
    void cacheFirstThenFreshAnswer();
    void linkLocalScope();
    void reportedAgainAfterExpiry();
};

void tst_Resolver::queriesBothFamilies()
{
    FakeServer server;
    // The name is given without its final dot; the query checked below must carry it with one.
    Resolver resolver(&server, "studio-a.local");
    QCOMPARE(server.multicast.size(), 1);
    const QList<Query> queries = server.multicast.first().queries();
    QCOMPARE(queries.size(), 2);
    QCOMPARE(queries.at(0).name(), QByteArray("studio-a.local."));
    QCOMPARE(queries.at(0).type(), quint16(A));
    QCOMPARE(queries.at(1).type(), quint16(AAAA));

    // Asked again while nothing answers; no longer once an address came.
    Timer::advance(1000);
    QCOMPARE(server.multicast.size(), 2);
    server.deliver(records::response({records::address("studio-a.local.", "192.0.2.7")}));
    // A minute is far beyond the one-second repeat, so an unchanged count shows that asking has
    // stopped, although only the IPv4 address came and AAAA stayed unanswered.
    Timer::advance(60000);
    QCOMPARE(server.multicast.size(), 2);
}

void tst_Resolver::cacheFirstThenFreshAnswer()
{
    FakeServer server;
    Cache cache;
    cache.addRecord(records::address("studio-a.local.", "192.0.2.7"));
    Resolver resolver(&server, "studio-a.local.", &cache);
    // The spy can be attached after construction because the cached address is not reported inside
    // the constructor but later, from the event loop.
    QSignalSpy resolved(&resolver, &Resolver::resolved);
    QTRY_COMPARE(resolved.count(), 1);
    QCOMPARE(resolved.first().first().value<QHostAddress>(),
             QHostAddress(QStringLiteral("192.0.2.7")));
    // The first query lists no known answers, so the responder answers afresh.
    QVERIFY(server.multicast.first().records().isEmpty());

    // Of these three records one repeats the cached address, one is new and one belongs to another
    // host, so the count may go from 1 to 2 and no further.
    server.deliver(records::response({records::address("studio-a.local.", "192.0.2.7"),
                                      records::address("studio-a.local.", "2001:db8::7"),
                                      records::address("other.local.", "192.0.2.99")}));
    // The cached address confirmed afresh is not news; the new one is.
    QCOMPARE(resolved.count(), 2);
    QCOMPARE(resolved.at(1).first().value<QHostAddress>(),
             QHostAddress(QStringLiteral("2001:db8::7")));

    // Repeated announcements are not reported again.
    server.deliver(records::response({records::address("studio-a.local.", "192.0.2.7")}));
    QCOMPARE(resolved.count(), 2);
}

void tst_Resolver::linkLocalScope()
{
#ifndef Q_OS_LINUX
    QSKIP("needs Linux's loopback interface lo");
#endif
    FakeServer server;
    Cache cache;
    Resolver resolver(&server, "studio-a.local.", &cache);
    QSignalSpy resolved(&resolver, &Resolver::resolved);
    const QNetworkInterface loopback = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    QVERIFY(loopback.isValid());
    // A link-local address means something on one link only, so the interface the message came in
    // on has to become the scope of the reported address.
    Message message = records::response({records::address("studio-a.local.", "fe80::7")});
    message.setInterfaceIndex(loopback.index());
    server.deliver(message);
    QCOMPARE(resolved.count(), 1);
    QCOMPARE(resolved.first().first().value<QHostAddress>().scopeId(), QStringLiteral("lo"));

    // The cache holds the scoped address, so a later resolver reports it with its scope.
    Resolver later(&server, "studio-a.local.", &cache);
    QSignalSpy fromCache(&later, &Resolver::resolved);
    QTRY_COMPARE(fromCache.count(), 1);
    QCOMPARE(fromCache.first().first().value<QHostAddress>().scopeId(), QStringLiteral("lo"));
}

void tst_Resolver::reportedAgainAfterExpiry()
{
    FakeServer server;
    Resolver resolver(&server, "studio-a.local.");
    QSignalSpy resolved(&resolver, &Resolver::resolved);
    QCoreApplication::processEvents(); // the empty cache has been reported
    // The 10 is the record's lifetime in seconds. Advancing 10000 ms uses it up, and the same
    // address then counts as news again; within its lifetime a repeat would go unreported.
    server.deliver(records::response({records::address("studio-a.local.", "192.0.2.7", 10)}));
    QCOMPARE(resolved.count(), 1);
    Timer::advance(10000);
    server.deliver(records::response({records::address("studio-a.local.", "192.0.2.7", 10)}));
    QCOMPARE(resolved.count(), 2);
}

QTEST_MAIN(tst_Resolver)
#include "tst_resolver.moc"
