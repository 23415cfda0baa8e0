/*
 * Tests discovery over IPv6 link-local addresses between hosts simulated with network namespaces.
 * The test thread is the near host; each RemoteHost is a thread in its own namespace, and a script
 * links them up. initTestCase() must build this and prove that IPv4 multicast is dead before any
 * Server exists, so that whatever is found later came over IPv6. Tests put a provider on the far
 * host through publish(), or start a zeroconf process in its namespace, and watch from the near
 * side, or the other way round. cleanup() clears the far host after each test.
 */
#include "mdns/browser.h"
#include "mdns/dns.h"
#include "mdns/hostname.h"
#include "mdns/messageparser.h"
#include "mdns/messagewriter.h"
#include "mdns/provider.h"
#include "mdns/resolver.h"
#include "mdns/server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

#include <sched.h>
#include <unistd.h>

using namespace QMdnsEngine;

namespace {

const QByteArray NodeType = "_nmos-node._tcp.local.";
// The near end of the link is in the namespace of the test itself, the far end in that of m_far.
// Each name is valid only on its own side.
const QString NearInterface = QStringLiteral("mdns-near");
const QString FarInterface = QStringLiteral("mdns-far");
// Has no scope. Where the interface matters, the tests check scopeId() separately.
const QHostAddress FarAddress(QStringLiteral("fe80::2"));
constexpr int LinkTimeout = 10000;
constexpr int PeerTimeout = 15000;
// Servers look at the interfaces every five seconds; a browser asks 1, 3 and 7 s after start.
constexpr int RejoinTimeout = 20000;

// Answers for the namespace of the calling thread, as the socket is made here. Without a route for
// the group writeDatagram() returns -1; otherwise it returns the 5 bytes of "probe". Nothing has
// to receive them.
bool canSendIpv4Multicast()
{
    QUdpSocket socket;
    return socket.writeDatagram("probe", mdnsIpv4Address(), MdnsPort) > 0;
}

// Another host: a thread in a network namespace of its own, so that the sockets, interfaces
// and addresses of the objects living in it are that host's.
class RemoteHost
{
public:
    RemoteHost()
    {
        // Has to come before the first run(): a blocking call to an object that still lives in the
        // calling thread would deadlock.
        m_root.moveToThread(&m_thread);
        m_thread.start();
        run([this] {
            // unshare() changes only the thread that calls it, so it must run on m_thread. It
            // needs privileges; when it fails, isolated() stays false and the thread remains in
            // the namespace of the test.
            m_isolated = unshare(CLONE_NEWNET) == 0;
            // The kernel's id of this thread, not of the process: /proc/<id>/ns/net then leads to
            // the new namespace.
            m_threadId = gettid();
        });
    }

    ~RemoteHost()
    {
        // The objects belong to m_thread and must be deleted there, while its event loop still
        // runs. After quit() this call would never return.
        run([this] { qDeleteAll(m_root.children()); });
        m_thread.quit();
        m_thread.wait();
    }

    bool isolated() const { return m_isolated; }
    pid_t threadId() const { return m_threadId; }
    // Parent for the objects that run() makes on this host.
    QObject *root() { return &m_root; }

    // Runs the function on the remote thread and returns when it is done, so lambdas may capture
    // locals by reference and their results can be read straight after. Never call it from the
    // remote thread itself: it would wait for itself.
    template <typename Function> void run(Function function)
    {
        QMetaObject::invokeMethod(&m_root, function, Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_root;
    bool m_isolated = false;
    pid_t m_threadId = 0;
};

// python3-zeroconf on one host, over IPv6 only; it reports events as JSON lines.
class ZeroconfPeer
{
public:
    ZeroconfPeer(pid_t hostThread, const QStringList &arguments)
    {
        // Standard error goes to the test's own output, which leaves only the event lines on the
        // channel that waitFor() reads.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // nsenter joins the namespace of the given thread, so that thread must still be alive
        // here. start() does not wait; a process that cannot start shows up in waitFor() as not
        // running.
        m_process.start(
            QStringLiteral("nsenter"),
            QStringList {QStringLiteral("--net=/proc/%1/ns/net").arg(hostThread),
                         QStringLiteral("/usr/bin/python3"),
                         QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/mdns/ipv6_zeroconf_peer.py")}
                + arguments);
    }

    ~ZeroconfPeer()
    {
        // Closes the peer's input and gives it ten seconds to end by itself before killing it. The
        // last wait collects a killed process, and returns at once if it has already ended.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }

    void write(const QByteArray &line) { m_process.write(line + '\n'); }

    // Waits for the next event called \a event; other events before it are skipped.
    QJsonObject waitFor(const QString &event)
    {
        QJsonObject found;
        // The condition is tried again and again while the event loop runs. Each try reads whole
        // lines only and stops at the match, so later events stay buffered for the next call.
        // Skipped events are lost, so wait for events in the order they come.
        const bool ended = QTest::qWaitFor(
            [&] {
                while (m_process.canReadLine()) {
                    const QJsonObject object
                        = QJsonDocument::fromJson(m_process.readLine()).object();
                    if (object.value(QLatin1String("event")).toString() == event) {
                        found = object;
                        return true;
                    }
                }
                // Also ends the wait when the peer has exited, instead of sitting out the full
                // time. It is checked after the lines are drained, so an event written just before
                // the exit still counts.
                return m_process.state() == QProcess::NotRunning;
            },
            PeerTimeout);
        // A timeout and an early exit both give an empty object; callers test for that.
        return ended ? found : QJsonObject();
    }

private:
    QProcess m_process;
};

const QMap<QByteArray, QByteArray> NodeTxt {
    {"api_proto", "http"}, {"api_ver", "v1.2,v1.3"}, {"pri", "100"}};

// Used both to publish and as the expected value, so the two cannot drift apart.
Service farNode()
{
    Service service;
    service.setName("far-node");
    service.setType(NodeType);
    service.setPort(9001);
    service.setAttributes(NodeTxt);
    return service;
}

} // namespace

class tst_Ipv6 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() before the tests, cleanup() after each of them and
    // cleanupTestCase() at the end.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void providerFoundOverIpv6();
    void legacyUnicastQuery();
    void linkFlap();
    void findsZeroconfService();
    void zeroconfFindsProvider();

private:
    // Publishes farNode() on the far host; returns the far host name.
    QByteArray publish();
    void withdraw();

    std::unique_ptr<RemoteHost> m_far;
    // Kept for the link script, which gets its thread id. No test places objects on it.
    std::unique_ptr<RemoteHost> m_beyond;
    // Lives on the far host as part of the tree under its root. Use or delete it only inside
    // m_far->run(), and only between publish() and withdraw() or cleanup().
    Provider *m_provider = nullptr;
};

void tst_Ipv6::initTestCase()
{
    m_far = std::make_unique<RemoteHost>();
    m_beyond = std::make_unique<RemoteHost>();
    // Checked before the script runs: the thread id of a host that is not isolated would lead it
    // to the test's own namespace.
    QVERIFY2(m_far->isolated() && m_beyond->isolated(), "cannot make network namespaces");
    QProcess link;
    link.setProcessChannelMode(QProcess::MergedChannels);
    link.start(QStringLiteral("/bin/sh"),
               {QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/mdns/ipv6-link.sh"),
                QString::number(m_far->threadId()), QString::number(m_beyond->threadId())});
    QVERIFY(link.waitForFinished(LinkTimeout));
    // The channels are merged, so a failure message shows the script's errors as well.
    QVERIFY2(link.exitStatus() == QProcess::NormalExit && link.exitCode() == 0,
             link.readAll().constData());
    QVERIFY2(!canSendIpv4Multicast(), "IPv4 multicast still works on the near side");
    // Starts as true so that the check below passes only if the probe really ran and failed.
    bool farIpv4 = true;
    m_far->run([&] { farIpv4 = canSendIpv4Multicast(); });
    QVERIFY2(!farIpv4, "IPv4 multicast still works on the far side");
}

void tst_Ipv6::cleanupTestCase()
{
    m_far.reset();
    m_beyond.reset();
}

void tst_Ipv6::cleanup()
{
    // The pointer is only cleared; the object itself goes with the far host's tree in the next
    // statement, on the thread it belongs to.
    m_provider = nullptr;
    m_far->run([this] { qDeleteAll(m_far->root()->children()); });
}

QByteArray tst_Ipv6::publish()
{
    QByteArray hostname;
    // All three are made on the far thread so that their sockets open in its namespace. The server
    // hangs on the root and the other two on the server, so cleanup() removes them together.
    // hostname is filled by the time run() returns.
    m_far->run([&] {
        auto *server = new Server(m_far->root());
        auto *host = new Hostname(server, server);
        m_provider = new Provider(server, host, server);
        m_provider->update(farNode());
        hostname = host->hostname();
    });
    return hostname;
}

void tst_Ipv6::withdraw()
{
    m_far->run([this] {
        // Only the provider goes. Its server and host name stay up until cleanup().
        delete m_provider;
        m_provider = nullptr;
    });
}

void tst_Ipv6::providerFoundOverIpv6()
{
    const int nearIndex = QNetworkInterface::interfaceIndexFromName(NearInterface);
    QVERIFY(nearIndex > 0);
    Server server;
    // Collected from the start, before anything is published, so that the check at the end covers
    // the whole exchange.
    QList<Message> received;
    connect(&server, &AbstractServer::messageReceived, this,
            [&](const Message &message) { received.append(message); });
    Cache cache;
    Browser browser(&server, NodeType, &cache);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QSignalSpy removed(&browser, &Browser::serviceRemoved);

    const QByteArray farHostname = publish();
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, LinkTimeout);
    const Service service = added.first().first().value<Service>();
    QCOMPARE(service.name(), QByteArray("far-node"));
    QCOMPARE(service.type(), NodeType);
    QCOMPARE(service.hostname(), farHostname);
    QCOMPARE(service.port(), quint16(9001));
    QCOMPARE(service.attributes(), farNode().attributes());

    Resolver resolver(&server, service.hostname(), &cache);
    QSignalSpy resolved(&resolver, &Resolver::resolved);
    QTRY_VERIFY_WITH_TIMEOUT(!resolved.isEmpty(), LinkTimeout);
    // Of the far host's addresses only the one on this link is of use here (RFC 6762
    // section 6.2), and only through the near end of it.
    const QHostAddress address = resolved.first().first().value<QHostAddress>();
    QCOMPARE(address, FarAddress);
    QCOMPARE(address.scopeId(), NearInterface);

    // Besides the removal, the loop below makes sure that no address from another link was
    // reported after the first.
    withdraw();
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, LinkTimeout);
    QCOMPARE(removed.first().first().value<Service>().name(), QByteArray("far-node"));
    for (const QVariantList &arguments : qAsConst(resolved))
        QCOMPARE(arguments.first().value<QHostAddress>(), FarAddress);

    // Everything came over IPv6 through the near end of the link, much of it from the far
    // host.
    bool fromFar = false;
    for (const Message &message : qAsConst(received)) {
        QCOMPARE(message.address().protocol(), QAbstractSocket::IPv6Protocol);
        QCOMPARE(message.interfaceIndex(), nearIndex);
        // One message from the far host is enough; the protocol and interface checks above apply
        // to every message.
        fromFar = fromFar || message.address() == FarAddress;
    }
    QVERIFY(fromFar);
}

void tst_Ipv6::legacyUnicastQuery()
{
    publish();
    Server server;
    Browser browser(&server, NodeType);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    // The one-shot query below is sent once and not repeated, so first wait until the provider is
    // known to be up.
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, LinkTimeout);

    // A one-shot query from another port is answered by unicast to its scoped source
    // (RFC 6762 section 6.7).
    QUdpSocket asker;
    QHostAddress nearAddress(QStringLiteral("fe80::1"));
    nearAddress.setScopeId(NearInterface);
    // Port 0 lets the system choose a free one. A source port other than the mDNS port is what
    // marks the query as one-shot.
    QVERIFY(asker.bind(nearAddress, 0));
    Message query;
    query.setTransactionId(4242);
    query.addQuery(Query("far-node._nmos-node._tcp.local.", SRV));
    QHostAddress group = mdnsIpv6Address();
    // A link-local group exists on every interface; the scope says which one to send through.
    group.setScopeId(NearInterface);
    QVERIFY(asker.writeDatagram(writeMessage(query), group, MdnsPort) > 0);

    QTRY_VERIFY_WITH_TIMEOUT(asker.hasPendingDatagrams(), LinkTimeout);
    QHostAddress sender;
    QByteArray packet(int(asker.pendingDatagramSize()), 0);
    asker.readDatagram(packet.data(), packet.size(), &sender);
    QCOMPARE(sender, FarAddress);
    Message reply;
    QVERIFY(parseMessage(packet, reply));
    // A one-shot asker matches the reply by its id, so it has to come back unchanged.
    QCOMPARE(reply.transactionId(), quint16(4242));
    QCOMPARE(reply.records().size(), 1);
    QCOMPARE(reply.records().first().port(), quint16(9001));
    // The TTL is kept short because a one-shot asker does not hear a later goodbye.
    QVERIFY(reply.records().first().ttl() <= 10);
    QList<QHostAddress> addresses;
    const auto additional = reply.additionalRecords();
    // Both address types are collected, so an IPv4 address or one from another link would make the
    // comparison fail.
    for (const Record &record : additional) {
        if (record.type() == AAAA || record.type() == A)
            addresses.append(record.address());
    }
    QCOMPARE(addresses, QList<QHostAddress>({FarAddress}));
}

void tst_Ipv6::linkFlap()
{
    publish();
    Server server;
    Cache cache;
    Browser browser(&server, NodeType, &cache);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, LinkTimeout);

    // Down for longer than the servers take to see it: they look every five seconds. The
    // link-local address goes with the link; the kernel would make it anew from the hardware
    // address, here it is put back.
    QCOMPARE(QProcess::execute("ip", {"link", "set", NearInterface, "down"}), 0);
    // Six seconds is one more than the interval between looks, so at least one look falls while
    // the link is down. qWait() keeps the event loop going, which the server's timer needs.
    QTest::qWait(6000);
    QCOMPARE(QProcess::execute("ip", {"link", "set", NearInterface, "up"}), 0);
    // nodad skips duplicate address detection, so the address can be used at once.
    QCOMPARE(
        QProcess::execute("ip", {"-6", "addr", "add", "fe80::1/64", "dev", NearInterface, "nodad"}),
        0);

    // The first cache may still hold the service from before the flap. With an empty one it can be
    // found only through packets that cross the link now.
    Cache fresh;
    Browser later(&server, NodeType, &fresh);
    QSignalSpy again(&later, &Browser::serviceAdded);
    // The servers may take 5 s to see the link again, which can cost the queries at 1 and 3 s; the
    // one at 7 s still falls well within the limit.
    QTRY_COMPARE_WITH_TIMEOUT(again.count(), 1, RejoinTimeout);
}

void tst_Ipv6::findsZeroconfService()
{
    Server server;
    Cache cache;
    Browser browser(&server, NodeType, &cache);
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QSignalSpy removed(&browser, &Browser::serviceRemoved);
    ZeroconfPeer peer(m_far->threadId(),
                      {"register", FarInterface, "zc-node", "8080", FarAddress.toString(),
                       "api_proto=http", "api_ver=v1.2,v1.3", "pri=100"});
    QVERIFY(!peer.waitFor("registered").isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, PeerTimeout);
    const Service service = added.first().first().value<Service>();
    QCOMPARE(service.name(), QByteArray("zc-node"));
    // The host name is the peer's own choice; it is not among the arguments above.
    QCOMPARE(service.hostname(), QByteArray("zc-far.local."));
    QCOMPARE(service.port(), quint16(8080));
    QCOMPARE(service.attributes(), NodeTxt);

    Resolver resolver(&server, service.hostname(), &cache);
    QSignalSpy resolved(&resolver, &Resolver::resolved);
    QTRY_VERIFY_WITH_TIMEOUT(!resolved.isEmpty(), PeerTimeout);
    const QHostAddress address = resolved.first().first().value<QHostAddress>();
    QCOMPARE(address, FarAddress);
    QCOMPARE(address.scopeId(), NearInterface);

    // The peer is told by a line on its input, and its confirmation is awaited first, so the time
    // limit for the removal starts only once the service is withdrawn.
    peer.write("unregister");
    QVERIFY(!peer.waitFor("unregistered").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, PeerTimeout);
}

void tst_Ipv6::zeroconfFindsProvider()
{
    // The peer is already browsing when the provider appears, and it looks from the far host while
    // the provider runs on the near one.
    ZeroconfPeer peer(m_far->threadId(), {"browse", FarInterface, QString::fromLatin1(NodeType)});
    QVERIFY(!peer.waitFor("browsing").isEmpty());
    Server server;
    Hostname hostname(&server);
    Provider provider(&server, &hostname);
    Service service = farNode();
    service.setName("near-node");
    provider.update(service);

    const QJsonObject found = peer.waitFor("found");
    QVERIFY2(!found.isEmpty(), "zeroconf did not find the service");
    QCOMPARE(found.value(QLatin1String("name")).toString(),
             QStringLiteral("near-node._nmos-node._tcp.local."));
    QCOMPARE(found.value(QLatin1String("port")).toInt(), 9001);
    QCOMPARE(found.value(QLatin1String("server")).toString(),
             QString::fromUtf8(hostname.hostname()));
    // Only the address on this link, scoped to the far end of it.
    QCOMPARE(found.value(QLatin1String("addresses")).toArray(),
             QJsonArray({QStringLiteral("fe80::1%") + FarInterface}));
    const QJsonObject txt = found.value(QLatin1String("txt")).toObject();
    QCOMPARE(txt.value(QLatin1String("api_ver")).toString(), QStringLiteral("v1.2,v1.3"));
    QCOMPARE(txt.value(QLatin1String("pri")).toString(), QStringLiteral("100"));
}

QTEST_MAIN(tst_Ipv6)
#include "tst_ipv6.moc"
