/*
 * Runs a Browser against a FakeServer on a manual clock, so that hours of query schedule pass
 * without waiting. Tests hand messages in with server.deliver(), move time with Timer::advance(),
 * and then check the packets collected in server.multicast and the signals caught by QSignalSpy.
 * The multicast list keeps growing until a test clears it, which is how the packets of one phase
 * are told from those before. The clock is shared and is not set back between tests, so times are
 * counted as steps from where a test begins.
 */
#include "mdns/browser.h"

#include "fakeserver.h"
#include "mdns/messagewriter.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

const QByteArray NodeType = "_nmos-node._tcp.local.";
const QByteArray StudioA = "studio-a._nmos-node._tcp.local.";

QMap<QByteArray, QByteArray> nodeTxt(const QByteArray &version)
{
    return {{"api_proto", "http"}, {"api_ver", version}, {"pri", "100"}};
}

// A full announcement of studio-a, as a responder sends it.
Message announcement(const QByteArray &version = "v1.3", quint32 ttl = 4500)
{
    // With the default TTL the SRV gets 120 seconds against 4500 for PTR and TXT, so it is the
    // first of the three to run out. A ttl of 0 makes all three a goodbye, while the address
    // record is passed no TTL here and is not withdrawn.
    return records::response({records::ptr(NodeType, StudioA, ttl)},
                             {records::srv(StudioA, "studio-a.local.", 8080, ttl ? 120 : 0),
                              records::txt(StudioA, nodeTxt(version), ttl),
                              records::address("studio-a.local.", "192.0.2.7")});
}

// The index must be below spy.count(). Callers compare the count first, and a failed QCOMPARE
// leaves the test before the index is used.
Service serviceAt(const QSignalSpy &spy, int index)
{
    return spy.at(index).first().value<Service>();
}

} // namespace

// Qt Test runs the private slots as tests, initTestCase() before the others. It pairs
// instanceNames_data() with instanceNames() by name, so the two must be renamed together.
class tst_Browser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timer::setManualClock(true); }
    void querySchedule();
    void knownAnswers();
    void longKnownAnswerListSpansPackets();
    void addedOnceThenUpdated();
    void asksForMissingRecords();
    void missingRecordsAskedAtDoublingIntervals();
    void removedOnGoodbye();
    void removedOnExpiry();
    void otherTypesIgnored();
    void instanceNames_data();
    void instanceNames();
    void typeEnumeration();
    void typesBeyondTheBoundDropTheIdlest();
};

void tst_Browser::querySchedule()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    // No time has passed yet: the first question goes out as the browser is made, not one interval
    // later.
    QCOMPARE(server.multicast.size(), 1);
    const Message first = server.multicast.first();
    QCOMPARE(first.queries().size(), 1);
    QCOMPARE(first.queries().first().name(), NodeType);
    QCOMPARE(first.queries().first().type(), quint16(PTR));

    // RFC 6762 section 5.2: intervals start at one second and double up to one hour.
    qint64 interval = 1000;
    // Twelve rounds, from 1000 ms doubling to 2048000 ms; the next value, 4096000, is past the
    // hour and ends the loop. With the packet sent at the start, 13 have gone out by then.
    for (int sent = 2; interval <= 3600000; ++sent) {
        // Stopping one millisecond short proves that the query is not early, and the last
        // millisecond that it is not late.
        Timer::advance(interval - 1);
        QCOMPARE(server.multicast.size(), sent - 1);
        Timer::advance(1);
        QCOMPARE(server.multicast.size(), sent);
        interval *= 2;
    }
    // Doubling once more would give 4096 seconds. A packet after exactly 3600 shows that the
    // interval is capped at the hour.
    const int sent = server.multicast.size();
    Timer::advance(3600000);
    QCOMPARE(server.multicast.size(), sent + 1);
}

void tst_Browser::knownAnswers()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    server.deliver(records::response({records::ptr(NodeType, StudioA, 4)}));
    // The pointer arrived without SRV and TXT, which sets off questions for them; clearing drops
    // those and the opening query.
    server.multicast.clear();

    // One second on, three of four seconds are left: listed. At three seconds, no longer.
    Timer::advance(1000);
    QCOMPARE(server.multicast.size(), 1);
    QCOMPARE(server.multicast.last().records().size(), 1);
    QCOMPARE(server.multicast.last().records().first().target(), StudioA);
    // The TTL listed is what remains, 4 - 1 = 3 seconds, and not the 4 that were received.
    QCOMPARE(server.multicast.last().records().first().ttl(), quint32(3));
    Timer::advance(2000);
    // The next scheduled question falls two seconds after the previous one, at three seconds.
    // Checking its type makes sure that the empty list below belongs to that question and not to
    // one for a missing record. By now one of four seconds is left, less than half.
    QVERIFY(server.multicast.last().queries().first().type() == PTR);
    QVERIFY(server.multicast.last().records().isEmpty());
}

void tst_Browser::longKnownAnswerListSpansPackets()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    // A DNS record has ten bytes of fixed fields besides its names, so 2000 pointers need more
    // than 20000 bytes and cannot fit in one packet of 9000.
    const int nodes = 2000;
    // Complete services, so that no other question waits to go out with the browser's.
    for (int i = 0; i < nodes; ++i) {
        const QByteArray instance = "studio-" + QByteArray::number(i) + "." + NodeType;
        server.deliver(records::response(
            {records::ptr(NodeType, instance)},
            {records::srv(instance, "studio.local.", 80), records::txt(instance, {})}));
    }
    server.multicast.clear();
    Timer::advance(1000);

    // RFC 6762 section 7.2: the question first, every packet but the last truncated.
    QVERIFY(server.multicast.size() > 1);
    QCOMPARE(server.multicast.first().queries().size(), 1);
    int listed = 0;
    for (int i = 0; i < server.multicast.size(); ++i) {
        const Message &packet = server.multicast.at(i);
        QVERIFY(writeMessage(packet).size() <= 9000);
        // The truncated flag tells responders that more known answers follow, so the last packet
        // must go without it or they would wait for nothing.
        QCOMPARE(packet.isTruncated(), i < server.multicast.size() - 1);
        QCOMPARE(packet.queries().isEmpty(), i > 0);
        listed += packet.records().size();
    }
    // A smaller or larger sum would mean that records were lost or repeated where the list is
    // split.
    QCOMPARE(listed, nodes);
}

void tst_Browser::addedOnceThenUpdated()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QSignalSpy updated(&browser, &Browser::serviceUpdated);

    server.deliver(announcement());
    // The same data again must neither add the service twice nor count as an update.
    server.deliver(announcement());
    QCOMPARE(added.count(), 1);
    QCOMPARE(updated.count(), 0);
    const Service service = serviceAt(added, 0);
    QCOMPARE(service.name(), QByteArray("studio-a"));
    QCOMPARE(service.type(), NodeType);
    QCOMPARE(service.hostname(), QByteArray("studio-a.local."));
    QCOMPARE(service.port(), quint16(8080));
    QCOMPARE(service.attributes(), nodeTxt("v1.3"));
    QCOMPARE(service.source(), QHostAddress(QStringLiteral("192.0.2.10")));

    // After two seconds the first TXT is older than the one second for which a cache flush spares
    // records of the same set.
    Timer::advance(2000);
    server.deliver(announcement("v1.3,v2.0"));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(serviceAt(updated, 0).attributes().value("api_ver"), QByteArray("v1.3,v2.0"));
    // The flushed TXT record expiring a second later changes nothing.
    Timer::advance(1000);
    // Delivered again once the old TXT is gone, to show that the service is still compared with
    // the v2.0 attributes and not with the expired ones.
    server.deliver(announcement("v1.3,v2.0"));
    QCOMPARE(updated.count(), 1);
    QCOMPARE(added.count(), 1);
}

void tst_Browser::asksForMissingRecords()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    server.multicast.clear();

    server.deliver(records::response({records::ptr(NodeType, StudioA)}));
    QCOMPARE(added.count(), 0);
    // Both questions leave at once and share one packet, with no clock step needed.
    QCOMPARE(server.multicast.size(), 1);
    const QList<Query> queries = server.multicast.first().queries();
    QCOMPARE(queries.size(), 2);
    QCOMPARE(queries.at(0).name(), StudioA);
    QCOMPARE(queries.at(0).type(), quint16(SRV));
    QCOMPARE(queries.at(1).type(), quint16(TXT));

    // SRV alone is not enough. The TXT completes the service even though it has no attributes, and
    // no address record is ever delivered, so none is needed for serviceAdded.
    server.deliver(records::response({records::srv(StudioA, "studio-a.local.", 80)}));
    QCOMPARE(added.count(), 0);
    server.deliver(records::response({records::txt(StudioA, {})}));
    QCOMPARE(added.count(), 1);
    QVERIFY(serviceAt(added, 0).attributes().isEmpty());
}

void tst_Browser::missingRecordsAskedAtDoublingIntervals()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    server.multicast.clear();
    // Counts the packets that open with the SRV question for studio-a. The test for an empty list
    // has to come first, because first() must not be called on one.
    const auto srvQueries = [&] {
        return std::count_if(
            server.multicast.cbegin(), server.multicast.cend(), [](const Message &message) {
                return !message.queries().isEmpty() && message.queries().first().name() == StudioA
                    && message.queries().first().type() == SRV;
            });
    };

    // A pointer to an instance that never answers, announced twice a second: asked at 0, 1,
    // 3 and 7 seconds.
    for (int tenths = 0; tenths < 80; tenths += 5) {
        // Sixteen deliveries over eight seconds. If each pointer started the questions afresh
        // there would be 16 and not 4; the next doubling would ask at 15 seconds, after the loop
        // has ended.
        server.deliver(records::response({records::ptr(NodeType, StudioA)}));
        Timer::advance(500);
    }
    QCOMPARE(srvQueries(), 4);
}

void tst_Browser::removedOnGoodbye()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    QSignalSpy removed(&browser, &Browser::serviceRemoved);
    server.deliver(announcement());
    server.deliver(announcement("v1.3", 0));
    // A goodbye does not take effect at once: the records stay for one more second, which gives
    // another responder time to correct it.
    QCOMPARE(removed.count(), 0);
    Timer::advance(1000);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(serviceAt(removed, 0).name(), QByteArray("studio-a"));
    // PTR, SRV and TXT all received the goodbye, yet the service may be reported gone only once,
    // however long the clock runs on.
    Timer::advance(10000000);
    QCOMPARE(removed.count(), 1);
}

void tst_Browser::removedOnExpiry()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QSignalSpy removed(&browser, &Browser::serviceRemoved);
    server.deliver(announcement());
    server.multicast.clear();

    // Without answers the SRV record (120 s) runs out; its refresh queries went out first.
    Timer::advance(120000);
    QCOMPARE(removed.count(), 1);
    // The cache asks again from 80 % of the TTL, here 96 seconds, plus a little jitter. The
    // browser's own PTR questions are in the list as well, so the search goes by name and type.
    const bool askedForSrv = std::any_of(server.multicast.cbegin(), server.multicast.cend(),
                                         [](const Message &message) {
                                             return message.queries().first().name() == StudioA
                                                 && message.queries().first().type() == SRV;
                                         });
    QVERIFY(askedForSrv);

    // Announced again, it is a new service.
    server.deliver(announcement());
    // Removal forgets the service, so the same announcement is reported as added and not as an
    // update.
    QCOMPARE(added.count(), 2);
}

void tst_Browser::otherTypesIgnored()
{
    FakeServer server;
    Browser browser(&server, NodeType);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    const QByteArray web = "web._http._tcp.local.";
    // The web service is complete, so its type is what keeps it out. The second pointer belongs to
    // the browsed type but names an instance that does not end in it.
    server.deliver(records::response(
        {records::ptr("_http._tcp.local.", web), records::ptr(NodeType, "x._http._tcp.local.")},
        {records::srv(web, "h.local.", 80), records::txt(web, {})}));
    QCOMPARE(added.count(), 0);

    // Known answers in another host's query are no news.
    Message query = announcement();
    // The records are those that add a service in other tests; only the response flag differs.
    query.setResponse(false);
    server.deliver(query);
    QCOMPARE(added.count(), 0);
}

void tst_Browser::instanceNames_data()
{
    QTest::addColumn<QByteArray>("instance");
    QTest::addColumn<bool>("listed");
    QTest::newRow("plain") << StudioA << true;
    // Differs from the browsed type in letter case and also lacks the final dot.
    QTest::newRow("type in other case") << QByteArray("studio-a._NMOS-node._TCP.local") << true;
    QTest::newRow("escaped dot in the label")
        << QByteArray("studio\\.a._nmos-node._tcp.local.") << true;
    // Two dots in a row enclose an empty label, which is not counted as a second label before the
    // type, unlike the b of a.b in the next row.
    QTest::newRow("empty label") << QByteArray("studio-a.._nmos-node._tcp.local.") << true;
    QTest::newRow("two labels before the type")
        << QByteArray("a.b._nmos-node._tcp.local.") << false;
    QTest::newRow("the type itself") << NodeType << false;
    QTest::newRow("another type") << QByteArray("studio-a._http._tcp.local.") << false;
}

void tst_Browser::instanceNames()
{
    QFETCH(QByteArray, instance);
    QFETCH(bool, listed);
    FakeServer server;
    Browser browser(&server, NodeType);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    // SRV and TXT come under the same spelling as the pointer, so the service is complete and the
    // name alone decides the outcome.
    server.deliver(records::response({records::ptr(NodeType, instance)},
                                     {records::srv(instance, "studio-a.local.", 8080),
                                      records::txt(instance, nodeTxt("v1.3"))}));
    QCOMPARE(added.count(), listed ? 1 : 0);
}

void tst_Browser::typeEnumeration()
{
    FakeServer server;
    Browser browser(&server, ServiceTypeEnumeration);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QSignalSpy removed(&browser, &Browser::serviceRemoved);
    QCOMPARE(server.multicast.size(), 1);
    QCOMPARE(server.multicast.first().queries().first().name(), QByteArray(ServiceTypeEnumeration));
    server.multicast.clear();

    // RFC 6763 section 9: each PTR names a type, which is then browsed in turn.
    server.deliver(records::response({records::ptr(ServiceTypeEnumeration, NodeType),
                                      records::ptr(ServiceTypeEnumeration, "_http._tcp.local.")}));
    QStringList asked;
    for (const Message &message : qAsConst(server.multicast))
        asked << QString::fromUtf8(message.queries().first().name());
    // Sorted so that the test does not depend on the order in which the types are taken up.
    asked.sort();
    QCOMPARE(asked, QStringList({"_http._tcp.local.", "_nmos-node._tcp.local."}));

    const QByteArray web = "web._http._tcp.local.";
    server.deliver(announcement());
    server.deliver(records::response({records::ptr("_http._tcp.local.", web)},
                                     {records::srv(web, "h.local.", 80), records::txt(web, {})}));
    QCOMPARE(added.count(), 2);
    // The services of each type are reported through the enumerating browser's own signals, with
    // the type they were found under.
    QCOMPARE(serviceAt(added, 0).type(), NodeType);
    QCOMPARE(serviceAt(added, 1).type(), QByteArray("_http._tcp.local."));
    server.deliver(announcement("v1.3", 0));
    Timer::advance(1000);
    QCOMPARE(removed.count(), 1);
}

void tst_Browser::typesBeyondTheBoundDropTheIdlest()
{
    FakeServer server;
    Browser browser(&server, ServiceTypeEnumeration);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QSignalSpy removed(&browser, &Browser::serviceRemoved);
    // Announces a type and a complete instance of it in one response, so the browser started for
    // the type must also find the records that came in the packet that named it.
    const auto announceType = [&](int i) {
        const QByteArray type = "_t" + QByteArray::number(i) + "._tcp.local.";
        const QByteArray instance = "x." + type;
        server.deliver(records::response(
            {records::ptr(ServiceTypeEnumeration, type), records::ptr(type, instance),
             records::srv(instance, "x.local.", 80), records::txt(instance, {})}));
    };
    for (int i = 0; i < Browser::MaximumTypes; ++i) {
        announceType(i);
        // Ten milliseconds between types give each its own time of last activity; with equal times
        // the idlest would not be defined.
        Timer::advance(10);
    }
    QCOMPARE(added.size(), Browser::MaximumTypes);
    // The first type's service is updated, so the second is now the idlest.
    server.deliver(records::response({records::txt("x._t0._tcp.local.", {{"k", "v"}})}));

    // The expected text has the limit written out and Qt Test fails if the message never comes, so
    // this line and the _t128 below must change together with MaximumTypes.
    QTest::ignoreMessage(QtInfoMsg,
                         "Browsing 128 types at most: dropped the idlest, _t1._tcp.local.");
    announceType(Browser::MaximumTypes);
    // The browsers of single types are children of the enumerating one, which findChildren() does
    // not count. Their number stays at the limit because one left as another came.
    QCOMPARE(browser.findChildren<Browser *>().size(), Browser::MaximumTypes);
    QCOMPARE(removed.size(), 1);
    // Dropping a type reports its services as removed, so listeners are not left holding entries
    // that are no longer watched.
    QCOMPARE(serviceAt(removed, 0).type(), QByteArray("_t1._tcp.local."));
    QCOMPARE(added.size(), Browser::MaximumTypes + 1);
    QCOMPARE(serviceAt(added, added.size() - 1).type(), QByteArray("_t128._tcp.local."));
}

QTEST_MAIN(tst_Browser)
#include "tst_browser.moc"
