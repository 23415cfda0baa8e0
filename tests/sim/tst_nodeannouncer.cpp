/*
 * Checks the DNS-SD records of a node announcer against a fake mDNS server, without a network or
 * real waiting. Each test builds a server, host name and announcer, advances the manual clock so
 * that pending announcements go out, and then searches the server's recorded multicast messages
 * for the latest record. Changes to resources must show up there as version counters in the TXT
 * record.
 */
#include "nodeannouncer.h"

#include "mdns/dns.h"
#include "mdns/fakeserver.h"
#include "mdns/hostname.h"
#include "mdns/timer.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

const QByteArray instance = "studio-1._nmos-node._tcp.local.";

// The newest announced record of this type for the node, or an empty record.
Record announced(const FakeServer &server, quint16 type)
{
    // Walking backwards makes the latest message win over older announcements still in the list;
    // the TTL test passes over goodbye records, which carry 0.
    for (auto message = server.multicast.crbegin(); message != server.multicast.crend();
         ++message) {
        if (!message->isResponse())
            continue;
        for (const Record &record : message->records()) {
            if (record.type() == type && record.name() == instance && record.ttl() > 0)
                return record;
        }
    }
    return {};
}

} // namespace

// A node's DNS-SD announcement: what a browser of "_nmos-node._tcp" learns from it.
class tst_NodeAnnouncer : public QObject
{
    Q_OBJECT

private slots:
    // Set before a test creates its timers; Timer::advance() then moves time.
    void initTestCase() { Timer::setManualClock(true); }
    void announcesTheNodeApi();
    void countsResourceChanges();
};

void tst_NodeAnnouncer::announcesTheNodeApi()
{
    FakeServer server;
    Hostname hostname(&server);
    NodeAnnouncer announcer(&server, &hostname, QStringLiteral("studio-1"), 18080, 100);
    Timer::advance(3000);

    const Record srv = announced(server, SRV);
    QCOMPARE(srv.port(), quint16(18080));
    QCOMPARE(srv.target(), hostname.hostname());
    // The whole map is compared, so an extra or missing key fails too.
    const QMap<QByteArray, QByteArray> expected
        = {{"api_proto", "http"}, {"api_ver", "v1.3"}, {"api_auth", "false"}, {"pri", "100"},
           {"ver_slf", "0"},      {"ver_src", "0"},    {"ver_flw", "0"},      {"ver_dvc", "0"},
           {"ver_snd", "0"},      {"ver_rcv", "0"}};
    QCOMPARE(announced(server, TXT).attributes(), expected);
    QCOMPARE(announcer.service().attributes(), expected);
}

void tst_NodeAnnouncer::countsResourceChanges()
{
    FakeServer server;
    Hostname hostname(&server);
    NodeAnnouncer announcer(&server, &hostname, QStringLiteral("studio-1"), 18080, 100);
    Timer::advance(3000);

    announcer.resourceChanged(ResourceKind::Receiver);
    announcer.resourceChanged(ResourceKind::Receiver);
    announcer.resourceChanged(ResourceKind::Sender);
    Timer::advance(3000);
    QMap<QByteArray, QByteArray> txt = announced(server, TXT).attributes();
    QCOMPARE(txt.value("ver_rcv"), QByteArray("2"));
    QCOMPARE(txt.value("ver_snd"), QByteArray("1"));
    QCOMPARE(txt.value("ver_flw"), QByteArray("0"));

    // The counters are 8-bit and wrap.
    for (int i = 0; i < 255; ++i)
        announcer.resourceChanged(ResourceKind::Receiver);
    // The receiver count stood at 2, and 2 + 255 = 257 leaves 1 modulo 256.
    Timer::advance(3000);
    QCOMPARE(announced(server, TXT).attributes().value("ver_rcv"), QByteArray("1"));
}

QTEST_MAIN(tst_NodeAnnouncer)
#include "tst_nodeannouncer.moc"
