/*
 * Checks that the mDNS classes and a separate zeroconf implementation understand each other, once
 * in each direction. First the peer registers a service that Browser and Resolver must find and
 * then see leave; then two Providers publish and the peer reports what it found and lost. The peer
 * has to be started before it is told to register or browse. Real sockets and real time are used,
 * so each step waits on the event loop or the peer up to a limit.
 */
#include "mdns/browser.h"
#include "mdns/hostname.h"
#include "mdns/provider.h"
#include "mdns/resolver.h"
#include "mdns/server.h"
#include "support/zeroconfpeer.h"

#include <QJsonObject>
#include <QtTest>

using namespace QMdnsEngine;

namespace {
const QByteArray NodeType = "_nmos-node._tcp.local.";
// In milliseconds. This is an upper limit, not a delay: the waits end as soon as their condition
// holds.
constexpr int PeerTimeout = 15000;
} // namespace

class tst_Interop : public QObject
{
    Q_OBJECT

private slots:
    void findsZeroconfService();
    void zeroconfFindsProvider();
};

void tst_Interop::findsZeroconfService()
{
    ZeroconfPeer peer;
    QVERIFY2(peer.start(), qPrintable(peer.errors()));
    QVERIFY2(peer.registerService("zc-node", NodeType, 8080,
                                  {{"api_proto", "http"}, {"api_ver", "v1.2,v1.3"}, {"pri", "100"}},
                                  "zc-host.local."),
             qPrintable(peer.errors()));

    Server server;
    // Shared by the browser and the resolver, so address records that arrived with the service are
    // at hand for the resolver. It is declared before both and therefore destroyed after them.
    Cache cache;
    Browser browser(&server, NodeType, &cache);
    // The spies are set up before the event loop first runs, so no early signal is missed.
    QSignalSpy added(&browser, &Browser::serviceAdded);
    QSignalSpy removed(&browser, &Browser::serviceRemoved);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 1, PeerTimeout);
    const Service service = added.first().first().value<Service>();
    QCOMPARE(service.name(), QByteArray("zc-node"));
    QCOMPARE(service.type(), NodeType);
    QCOMPARE(service.hostname(), QByteArray("zc-host.local."));
    QCOMPARE(service.port(), quint16(8080));
    const QMap<QByteArray, QByteArray> txt {
        {"api_proto", "http"}, {"api_ver", "v1.2,v1.3"}, {"pri", "100"}};
    QCOMPARE(service.attributes(), txt);

    // The host name to resolve comes out of the discovered service, so this step depends on the
    // SRV data checked above.
    Resolver resolver(&server, service.hostname(), &cache);
    QSignalSpy resolved(&resolver, &Resolver::resolved);
    QTRY_VERIFY_WITH_TIMEOUT(!resolved.isEmpty(), PeerTimeout);
    QCOMPARE(resolved.first().first().value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));

    QVERIFY(peer.unregisterService("zc-node", NodeType));
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, PeerTimeout);
    QCOMPARE(removed.first().first().value<Service>().name(), QByteArray("zc-node"));
}

void tst_Interop::zeroconfFindsProvider()
{
    ZeroconfPeer peer;
    QVERIFY2(peer.start(), qPrintable(peer.errors()));
    QVERIFY2(peer.browse(NodeType), qPrintable(peer.errors()));

    Server server;
    // One Hostname serves both providers: the services share a host and differ in name and port.
    Hostname hostname(&server);
    // Two services on one machine, as a node simulator runs them.
    QList<QObject *> providers;
    // Made on the heap so that the first can be deleted later while the second goes on publishing.
    for (const QByteArray &name : {QByteArray("qt-node-1"), QByteArray("qt-node-2")}) {
        auto *provider = new Provider(&server, &hostname);
        Service service;
        service.setName(name);
        service.setType(NodeType);
        service.setPort(name.endsWith('1') ? 9001 : 9002);
        service.setAttributes({{"api_proto", "http"}, {"api_ver", "v1.3"}, {"pri", "100"}});
        provider->update(service);
        providers.append(provider);
    }

    // Keyed by the full service name, so a repeated event for one service replaces its entry and
    // the loop ends only with two different names. The time limit applies to each wait, not to the
    // whole loop.
    QMap<QString, QJsonObject> found;
    while (found.size() < 2) {
        const QJsonObject event = peer.waitForEvent("found", PeerTimeout);
        QVERIFY2(!event.isEmpty(), "zeroconf did not find both services");
        found.insert(event.value(QLatin1String("name")).toString(), event);
    }
    const QJsonObject first = found.value(QStringLiteral("qt-node-1._nmos-node._tcp.local."));
    QCOMPARE(first.value(QLatin1String("port")).toInt(), 9001);
    QCOMPARE(first.value(QLatin1String("server")).toString(),
             QString::fromUtf8(hostname.hostname()));
    // The peer may list further addresses; only loopback has to be among them.
    QVERIFY(first.value(QLatin1String("addresses"))
                .toVariant()
                .toStringList()
                .contains(QStringLiteral("127.0.0.1")));
    const QVariantMap txt = first.value(QLatin1String("txt")).toObject().toVariantMap();
    QCOMPARE(txt.value(QStringLiteral("api_ver")).toString(), QStringLiteral("v1.3"));
    QCOMPARE(txt.value(QStringLiteral("pri")).toString(), QStringLiteral("100"));
    QCOMPARE(found.value(QStringLiteral("qt-node-2._nmos-node._tcp.local."))
                 .value(QLatin1String("port"))
                 .toInt(),
             9002);

    // Destroying a provider withdraws its service, while the shared server and host name live on.
    // takeFirst() also removes the pointer from the list, so qDeleteAll() below touches only the
    // second one.
    delete providers.takeFirst();
    const QJsonObject gone = peer.waitForEvent("removed", PeerTimeout);
    // The event must name the deleted service, not the one still published.
    QCOMPARE(gone.value(QLatin1String("name")).toString(),
             QStringLiteral("qt-node-1._nmos-node._tcp.local."));
    qDeleteAll(providers);
}

QTEST_MAIN(tst_Interop)
#include "tst_interop.moc"
