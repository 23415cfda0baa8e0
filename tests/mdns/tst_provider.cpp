/*
 * Runs Provider objects, together with the Hostname they depend on, against a FakeServer on a
 * manual clock. A test calls update() with a service and advances the time so that probing and
 * announcing can finish. It then delivers queries or conflicting records and reads the replies
 * from server.multicast or, for legacy queriers, server.unicast. Clearing the multicast list after
 * the start-up phase matters, because probes and announcements would otherwise be counted as
 * answers.
 */
#include "mdns/provider.h"

#include "fakeserver.h"
#include "mdns/hostname.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

const QByteArray NodeType = "_nmos-node._tcp.local.";

Service node(const QByteArray &name, quint16 port)
{
    Service service;
    service.setName(name);
    service.setType(NodeType);
    service.setPort(port);
    service.setAttributes({{"api_proto", "http"}, {"api_ver", "v1.3"}, {"pri", "100"}});
    return service;
}

// Looks like a query from a regular mDNS host: it comes from MdnsPort, and the known answers
// travel in the answer section. Tests for legacy queriers change the port afterwards.
Message query(const QByteArray &name, quint16 type, const QList<Record> &known = {})
{
    Message message;
    message.setAddress(QHostAddress(QStringLiteral("192.0.2.10")));
    message.setPort(MdnsPort);
    message.addQuery(Query(name, type));
    for (const Record &record : known)
        message.addRecord(record);
    return message;
}

// A probe is a query of type ANY that carries the records it wants to claim in the authority
// section. Messages with authority records are expected to have a question, as first() needs one.
bool isProbe(const Message &message)
{
    return !message.isResponse() && !message.authorityRecords().isEmpty()
        && message.queries().first().type() == ANY;
}

} // namespace

class tst_Provider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timer::setManualClock(true); }
    void probesThenAnnounces();
    void answersQueries();
    void truncatedQueryWaitsForKnownAnswers();
    void renamesOnConflict();
    void goodbyeOnChangeAndDestruction();
};

void tst_Provider::probesThenAnnounces()
{
    // The order of these three matters: locals are destroyed in reverse, and the provider still
    // sends its goodbye through the server when it goes.
    FakeServer server;
    Hostname hostname(&server);
    Provider provider(&server, &hostname);
    provider.update(node("studio-a", 8080));
    QSignalSpy registered(&hostname, &Hostname::registeredChanged);

    // RFC 6762 sections 8.1 and 8.3: three probes 250 ms apart, then announcements.
    Timer::advance(1000);
    QCOMPARE(registered.count(), 1);
    Timer::advance(1000);
    QList<Message> serviceMessages;
    // The hostname sends packets of its own, so only those about the service are kept: probes by
    // the name asked for, announcements by a leading PTR. Using value(0) gives a default object
    // for an empty list, where first() would not be allowed.
    for (const Message &message : qAsConst(server.multicast)) {
        if (message.queries().value(0).name() == "studio-a._nmos-node._tcp.local."
            || message.records().value(0).type() == PTR)
            serviceMessages.append(message);
    }
    QVERIFY(serviceMessages.size() >= 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY(isProbe(serviceMessages.at(i)));
    const Message announcement = serviceMessages.at(3);
    QVERIFY(announcement.isResponse());
    const QList<Record> records = announcement.records();
    // In order: the PTR of the service type, SRV, TXT, and the PTR that lists the type for
    // enumeration. The checks below and in other tests rely on these positions.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records.at(0).target(), QByteArray("studio-a._nmos-node._tcp.local."));
    // Many hosts share the PTR name, so the flush flag would wipe the other hosts' services from
    // caches. The SRV has a single owner and must replace older data.
    QVERIFY(!records.at(0).flushCache());
    QCOMPARE(records.at(1).target(), hostname.hostname());
    QCOMPARE(records.at(1).port(), quint16(8080));
    QVERIFY(records.at(1).flushCache());
    QCOMPARE(records.at(2).attributes().value("api_ver"), QByteArray("v1.3"));
    QCOMPARE(records.at(3).name(), QByteArray(ServiceTypeEnumeration));
    QVERIFY(!announcement.additionalRecords().isEmpty());

    const int sent = server.multicast.size();
    Timer::advance(1000);
    // The announcement is repeated once a second later, and then the provider stays silent until
    // something asks or changes.
    QCOMPARE(server.multicast.size(), sent + 1);
    Timer::advance(100000);
    QCOMPARE(server.multicast.size(), sent + 1);
}

void tst_Provider::answersQueries()
{
    FakeServer server;
    Hostname hostname(&server);
    Provider first(&server, &hostname);
    Provider second(&server, &hostname);
    first.update(node("studio-a", 8080));
    second.update(node("studio-b", 8081));
    // Long enough for both services to finish probing and both announcements.
    Timer::advance(5000);
    server.multicast.clear();

    // A shared PTR answer waits 20 to 120 ms; each service answers with its SRV, TXT and
    // addresses alongside (RFC 6763 section 12.1).
    server.deliver(query(NodeType, PTR));
    // Nothing may leave before the random delay; the full 120 ms below covers its upper end.
    QVERIFY(server.multicast.isEmpty());
    Timer::advance(120);
    QCOMPARE(server.multicast.size(), 2);
    QStringList targets;
    for (const Message &answer : qAsConst(server.multicast)) {
        QCOMPARE(answer.records().size(), 1);
        targets << QString::fromUtf8(answer.records().first().target());
        // At least SRV, TXT and one address; a host with several addresses adds more.
        QVERIFY(answer.additionalRecords().size() >= 3);
    }
    targets.sort();
    QCOMPARE(targets,
             QStringList({"studio-a._nmos-node._tcp.local.", "studio-b._nmos-node._tcp.local."}));

    // Known answers are not repeated (RFC 6762 section 7.1).
    server.multicast.clear();
    Record known = records::ptr(NodeType, "studio-a._nmos-node._tcp.local.", 4000);
    server.deliver(query(NodeType, PTR, {known}));
    Timer::advance(120);
    // The known answer names only studio-a, so studio-b still replies and studio-a keeps quiet.
    QCOMPARE(server.multicast.size(), 1);
    QCOMPARE(server.multicast.first().records().first().target(),
             QByteArray("studio-b._nmos-node._tcp.local."));

    // Unique records go at once; a legacy query from another port gets a unicast reply
    // with its id and question and short TTLs (RFC 6762 section 6.7).
    server.multicast.clear();
    server.deliver(query("studio-a._nmos-node._tcp.local.", SRV));
    // The clock has not moved since the query, so this answer was sent without the delay of shared
    // records.
    QCOMPARE(server.multicast.size(), 1);
    QCOMPARE(server.multicast.first().records().first().port(), quint16(8080));
    Message legacy = query("studio-b._nmos-node._tcp.local.", TXT);
    // A source port other than MdnsPort is what marks the querier as legacy.
    legacy.setPort(40000);
    legacy.setTransactionId(77);
    server.deliver(legacy);
    QCOMPARE(server.unicast.size(), 1);
    const Message reply = server.unicast.first();
    QCOMPARE(reply.port(), quint16(40000));
    QCOMPARE(reply.transactionId(), quint16(77));
    QCOMPARE(reply.queries().size(), 1);
    QCOMPARE(reply.records().first().ttl(), quint32(10));
    // A plain DNS resolver does not know the flush flag and would read it as part of the record
    // class.
    QVERIFY(!reply.records().first().flushCache());
}

// RFC 6762 section 7.2: known answers too many for one packet go on in further packets, and
// responders wait 400 to 500 ms for them, no longer; those of another querier take nothing out.
void tst_Provider::truncatedQueryWaitsForKnownAnswers()
{
    FakeServer server;
    Hostname hostname(&server);
    Provider first(&server, &hostname);
    Provider second(&server, &hostname);
    Provider third(&server, &hostname);
    first.update(node("studio-a", 8080));
    second.update(node("studio-b", 8081));
    third.update(node("studio-c", 8082));
    Timer::advance(5000);
    server.multicast.clear();

    Message truncated = query(NodeType, PTR);
    truncated.setTruncated(true);
    server.deliver(truncated);
    Message rest;
    // The follow-up has no question. It is tied to the truncated query by its sender's address,
    // which is why that address is copied.
    rest.setAddress(truncated.address());
    rest.setPort(MdnsPort);
    rest.addRecord(records::ptr(NodeType, "studio-a._nmos-node._tcp.local.", 4000));
    Message otherQuerier = rest;
    otherQuerier.setAddress(QHostAddress(QStringLiteral("192.0.2.11")));
    // Copied from rest and extended, so it lists both studio-a and studio-b. If it were taken into
    // account, studio-b would be missing from the answers.
    otherQuerier.addRecord(records::ptr(NodeType, "studio-b._nmos-node._tcp.local.", 4000));
    // 300 ms is still inside the shortest wait of 400 ms, so the known answers arrive in time.
    Timer::advance(300);
    server.deliver(rest);
    server.deliver(otherQuerier);
    // Asked again meanwhile: the answers still leave within 500 ms of the first query.
    server.deliver(truncated);
    QVERIFY(server.multicast.isEmpty());
    // 300 + 200 = 500 ms since the first query. Had the repeated query restarted the wait, nothing
    // would leave before 700 ms.
    Timer::advance(200);
    QStringList targets;
    for (const Message &answer : qAsConst(server.multicast))
        targets << QString::fromUtf8(answer.records().first().target());
    targets.sort();
    QCOMPARE(targets,
             QStringList({"studio-b._nmos-node._tcp.local.", "studio-c._nmos-node._tcp.local."}));
}

void tst_Provider::renamesOnConflict()
{
    FakeServer server;
    Hostname hostname(&server);
    // Lets the hostname settle first, so that the 300 ms below count from the start of the
    // service's own probing.
    Timer::advance(2000);
    Provider provider(&server, &hostname);
    provider.update(node("studio-a", 8080));
    // Three probes 250 ms apart take at least 500 ms, so the conflict arrives while the name is
    // still being probed.
    Timer::advance(300);
    // Another host already answers for studio-a with different data.
    server.deliver(records::response(
        {records::srv("studio-a._nmos-node._tcp.local.", "elsewhere.local.", 80)}));
    server.multicast.clear();
    Timer::advance(2000);
    QVERIFY(!server.multicast.isEmpty());
    // The new name is not taken for granted: probing starts over, and the first packet after the
    // conflict asks for it.
    QCOMPARE(server.multicast.first().queries().first().name(),
             QByteArray("studio-a (2)._nmos-node._tcp.local."));
    const Message last = server.multicast.last();
    QCOMPARE(last.records().first().target(), QByteArray("studio-a (2)._nmos-node._tcp.local."));
}

void tst_Provider::goodbyeOnChangeAndDestruction()
{
    FakeServer server;
    Hostname hostname(&server);
    // On the heap so that the test can destroy it while the server is still there to show what was
    // sent.
    auto *provider = new Provider(&server, &hostname);
    provider->update(node("studio-a", 8080));
    Timer::advance(5000);
    server.multicast.clear();

    // A new TXT withdraws the old one and announces the new one.
    Service changed = node("studio-a", 8080);
    changed.addAttribute("api_ver", "v1.3,v2.0");
    provider->update(changed);
    // Both packets go out within update(), and as the name has not changed, no new probing comes
    // before them.
    QCOMPARE(server.multicast.size(), 2);
    const QList<Record> withdrawn = server.multicast.first().records();
    // SRV and PTR are unchanged, so they are not withdrawn and listeners do not lose the service.
    QCOMPARE(withdrawn.size(), 1);
    QCOMPARE(withdrawn.first().type(), quint16(TXT));
    QCOMPARE(withdrawn.first().ttl(), quint32(0));
    QCOMPARE(server.multicast.at(1).records().at(2).attributes().value("api_ver"),
             QByteArray("v1.3,v2.0"));

    // RFC 6762 section 10.1: going away sends every record with TTL 0.
    server.multicast.clear();
    delete provider;
    // The goodbye is sent from within the destructor, as no timer could fire for the provider
    // afterwards.
    QCOMPARE(server.multicast.size(), 1);
    const QList<Record> goodbye = server.multicast.first().records();
    QCOMPARE(goodbye.size(), 3);
    for (const Record &record : goodbye)
        QCOMPARE(record.ttl(), quint32(0));
}

QTEST_MAIN(tst_Provider)
#include "tst_provider.moc"
