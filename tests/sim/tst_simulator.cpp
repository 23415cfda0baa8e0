/*
 * Runs simulated NMOS nodes in the test process and checks them from outside, through their HTTP
 * APIs and their multicast DNS records. Two tests drive NmosClient against a pair of nodes and
 * compare the outcome with the nodes' own state. One discovery test browses with a real Server,
 * Cache and Browser, while three others hand the Simulator a FakeServer and search the messages
 * that it kept. Those three also hold a ManualClock, so probing and announcing move on when the
 * test advances it. Helpers build the options and pick records out of those messages.
 */
#include "simulator.h"

#include "connectionapi.h"
#include "connectionendpoint.h"
#include "httpexchange.h"
#include "nodemodel.h"
#include "simnode.h"

#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/dns.h"
#include "mdns/fakeserver.h"
#include "mdns/resolver.h"
#include "mdns/server.h"
#include "mdns/timer.h"
#include "nmos/nmosclient.h"
#include "nmos/nodelisting.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include <set>

using QMdnsEngine::Record;
using QMdnsEngine::Service;

namespace {

constexpr int discoveryTimeoutMs = 15000;

SimOptions twoNodes(bool announce)
{
    SimOptions options;
    options.nodes = 2;
    // With zero no fixed port is asked for. The nodes still get distinct ports, as the 2000-node
    // test checks, and the tests read them back through port() or address().
    options.firstPort = 0;
    options.namePrefix = QStringLiteral("studio");
    options.announce = announce;
    // Two of each kind per node, so that a mix-up between the first and the second device can show
    // in a test.
    options.endpoints.videoSenders = options.endpoints.audioSenders = options.endpoints.dataSenders
        = 2;
    options.endpoints.videoReceivers = options.endpoints.audioReceivers
        = options.endpoints.dataReceivers = 2;
    return options;
}

// The multicast DNS timers run on a clock the test advances, for as long as it lives.
struct ManualClock
{
    // The switch is static and so not tied to one server. Tests declare the clock first: it is
    // then set before the server and the simulator exist, and set back after both are destroyed.
    ManualClock() { QMdnsEngine::Timer::setManualClock(true); }
    ~ManualClock() { QMdnsEngine::Timer::setManualClock(false); }
    // Long enough for the host names and the instances to be probed and announced.
    void passAnnouncements() { QMdnsEngine::Timer::advance(5000); }
};

// Keeps the order of sending, with a message's additional records after its main ones. Queries are
// left out, since a probe for a name does not yet announce it.
QList<Record> sentRecords(const FakeServer &server)
{
    QList<Record> records;
    for (const QMdnsEngine::Message &message : server.multicast) {
        if (message.isResponse())
            records += message.records() + message.additionalRecords();
    }
    return records;
}

// The newest live TXT attribute of a node's announcement.
QByteArray announcedTxt(const FakeServer &server, const QString &node, const QByteArray &key)
{
    const QByteArray instance = node.toUtf8() + "._nmos-node._tcp.local.";
    const QList<Record> records = sentRecords(server);
    // Walks from the newest record back, so the first match is the latest one. A TTL of 0
    // withdraws a record and is passed over, which means that an older live record is still found
    // after a withdrawal. The empty result stands for an instance not announced yet, or for one
    // whose record lacks the key.
    for (auto record = records.crbegin(); record != records.crend(); ++record) {
        if (record->type() == QMdnsEngine::TXT && record->name() == instance && record->ttl() > 0)
            return record->attributes().value(key);
    }
    return {};
}

HttpExchange patchStaged(QNetworkAccessManager &manager, const SimNode *node, const char *kind,
                         const QString &id, const QJsonObject &body)
{
    return HttpExchange::run(
        manager, "PATCH",
        QUrl(QStringLiteral("http://%1/x-nmos/connection/v1.1/single/%2/%3/staged")
                 .arg(node->address(), QLatin1String(kind), id)),
        QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// Reads the Node API, whereas patchStaged() writes to the Connection API, so a match shows that
// the node carried the change from one to the other. A reply without a subscription gives an empty
// object.
QJsonObject nodeApiSubscription(QNetworkAccessManager &manager, const SimNode *node,
                                const char *kind, const QString &id)
{
    const HttpExchange reply
        = HttpExchange::run(manager, "GET",
                            QUrl(QStringLiteral("http://%1/x-nmos/node/v1.3/%2/%3")
                                     .arg(node->address(), QLatin1String(kind), id)));
    return reply.json().object().value("subscription").toObject();
}

// With this as "activation", one request both stages and activates its parameters. Without it a
// patch would change the staged side alone.
const QJsonObject activateNow {{"mode", "activate_immediate"}};

// The node's entries, as the window lists them.
NodeListing::Result listed(const SimNode *node, const QString &name)
{
    QNetworkAccessManager manager;
    auto *listing = new NodeListing(&manager, {node->address(), name, node->address()});
    QSignalSpy finished(listing, &NodeListing::finished);
    // Leaves time for one transfer to run into its timeout and for the listing to finish after
    // that. A QVERIFY would not compile here, because it returns without a value, hence the
    // qFatal.
    if (!finished.wait(2 * NmosClient::transferTimeoutMs))
        qFatal("the listing did not finish");
    return finished.first().first().value<NodeListing::Result>();
}

} // namespace

// Simulated nodes as the product meets them: its client connects and disconnects them, and
// they are found over multicast DNS (in the test's private network namespace).
class tst_Simulator : public QObject
{
    Q_OBJECT

private slots:
    void clientConnectsEveryFormat_data();
    void clientConnectsEveryFormat();
    void clientDisconnectsReceivers();
    void nodesAreDiscovered();
    void startFailsOnABusyPort();
    void thousandsOfNodesInOneProcess();
    void hostRecords_data();
    void hostRecords();
    void outsidePatchShowsInNodeApiAndTxt();
    void announcementsSpreadOverTime();
};

void tst_Simulator::clientConnectsEveryFormat_data()
{
    QTest::addColumn<int>("entry");
    QTest::newRow("first_device") << 0;
    QTest::newRow("second_device") << 1;
}

// Picks a video sender and receiver, lets the client find their audio and data siblings, connects
// the three pairs and reads the receiver back through both APIs. The entry is a position in the
// sorted lists: 0 stands for the endpoints numbered 1, and 1 for those numbered 2.
void tst_Simulator::clientConnectsEveryFormat()
{
    QFETCH(int, entry);

    Simulator simulator(twoNodes(false));
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    SimNode *tx = simulator.nodes().at(0);
    SimNode *rx = simulator.nodes().at(1);
    NmosClient client;

    // As the operator picks entries of the two lists and presses "Connect (Tx->Rx)".
    // In the boxes' order, by text.
    auto senders = listed(tx, QStringLiteral("studio-1")).senders;
    auto receivers = listed(rx, QStringLiteral("studio-2")).receivers;
    // Sorting makes one index mean the same device number in both lists. The comparison is by
    // character and would put "10" before "2", so entry + 1 matches the number only while a node
    // has fewer than ten entries.
    const auto byText = [](const auto &a, const auto &b) { return a.displayText < b.displayText; };
    std::sort(senders.begin(), senders.end(), byText);
    std::sort(receivers.begin(), receivers.end(), byText);
    // Two and not six: the audio and data senders get no entries of their own and are reached as
    // siblings of the video one.
    QCOMPARE(senders.size(), 2);
    QCOMPARE(receivers.size(), 2);
    QCOMPARE(senders.at(entry).displayText,
             QStringLiteral("studio-1 (%1-Video %2)").arg(tx->address()).arg(entry + 1));

    NmosClient::SenderInfo video;
    NmosClient::ReceiverInfo videoIn;
    QVERIFY(client.findSender(tx->address(), NmosClient::Video, video, senders.at(entry).id));
    QVERIFY(client.findSenderSiblings(video));
    QVERIFY(client.findReceiver(rx->address(), NmosClient::Video, videoIn, receivers.at(entry).id));
    QVERIFY(client.findReceiverSiblings(videoIn));

    // The chosen video pair comes first. The siblings are looked up by the ids that the two
    // sibling searches stored in video and videoIn, so those must have run before. A failed lookup
    // is left out here and caught by the count of 3 below.
    const QList<QPair<NmosClient::SenderInfo, NmosClient::ReceiverInfo>> pairs = [&] {
        QList<QPair<NmosClient::SenderInfo, NmosClient::ReceiverInfo>> found {{video, videoIn}};
        const QList<QPair<NmosClient::FormatKind, QPair<QString, QString>>> siblings
            = {{NmosClient::Audio, {video.audioSenderId, videoIn.audioReceiverId}},
               {NmosClient::Data, {video.dataSenderId, videoIn.dataReceiverId}}};
        for (const auto &sibling : siblings) {
            NmosClient::SenderInfo sender;
            NmosClient::ReceiverInfo receiver;
            if (client.findSender(tx->address(), sibling.first, sender, sibling.second.first)
                && client.findReceiver(rx->address(), sibling.first, receiver,
                                       sibling.second.second))
                found.append({sender, receiver});
        }
        return found;
    }();
    QCOMPARE(pairs.size(), 3);

    QNetworkAccessManager manager;
    for (const auto &pair : pairs) {
        // The siblings belong to the device of the chosen entry.
        QCOMPARE(tx->model().label(ResourceKind::Sender, pair.first.id).section(' ', 1),
                 QString::number(entry + 1));
        // Keeps what follows the first space: a label such as "Video 2" gives "2", which is entry
        // + 1 for the second row.
        QCOMPARE(rx->model().label(ResourceKind::Receiver, pair.second.id).section(' ', 1),
                 QString::number(entry + 1));
        QVERIFY2(client.patchReceiver(pair.first, pair.second, &error), qPrintable(error));

        const HttpExchange active = HttpExchange::run(
            manager, "GET",
            QUrl(QStringLiteral("http://%1/x-nmos/connection/v1.1/single/receivers/%2/active")
                     .arg(rx->address(), pair.second.id)));
        QCOMPARE(active.json().object().value("sender_id").toString(), pair.first.id);
        const HttpExchange receiver
            = HttpExchange::run(manager, "GET",
                                QUrl(QStringLiteral("http://%1/x-nmos/node/v1.3/receivers/%2")
                                         .arg(rx->address(), pair.second.id)));
        // The extra parentheses are needed because the macro would otherwise split its arguments
        // at the commas inside the braces.
        QCOMPARE(receiver.json().object().value("subscription").toObject(),
                 (QJsonObject {{"sender_id", pair.first.id}, {"active", true}}));

        QString senderSdp;
        QString activeSdp;
        QVERIFY(client.fetchSenderSdp(pair.first, senderSdp));
        QVERIFY(client.fetchReceiverActiveSdp(pair.second, activeSdp));
        // The receiver has to hold the sender's SDP unchanged, character for character.
        QCOMPARE(activeSdp, senderSdp);
    }
}

// Connects before it disables, so that there is an active connection to undo. The result is
// checked inside the node, in the endpoint and the model, and then through the client.
void tst_Simulator::clientDisconnectsReceivers()
{
    Simulator simulator(twoNodes(false));
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    SimNode *tx = simulator.nodes().at(0);
    SimNode *rx = simulator.nodes().at(1);
    NmosClient client;

    NmosClient::SenderInfo sender;
    NmosClient::ReceiverInfo receiver;
    QVERIFY(client.findSender(tx->address(), NmosClient::Audio, sender, QString()));
    QVERIFY(client.findReceiver(rx->address(), NmosClient::Audio, receiver, QString()));
    QVERIFY2(client.patchReceiver(sender, receiver, &error), qPrintable(error));
    QVERIFY2(client.disableReceiver(receiver, &error), qPrintable(error));

    const ConnectionEndpoint *endpoint
        = rx->connectionApi().endpoint(ResourceKind::Receiver, receiver.id);
    QCOMPARE(endpoint->active().value("master_enable").toBool(), false);
    QCOMPARE(rx->model()
                 .find(ResourceKind::Receiver, receiver.id, QUrl("http://x"))
                 .value("subscription")["active"]
                 .toBool(),
             false);
    // Starting from a text that is not empty lets the comparison tell an output left alone from
    // one that was cleared by the failed fetch.
    QString sdp = QStringLiteral("unchanged");
    QVERIFY(!client.fetchReceiverActiveSdp(receiver, sdp));
    QCOMPARE(sdp, QStringLiteral("unchanged"));
}

void tst_Simulator::nodesAreDiscovered()
{
    Simulator simulator(twoNodes(true));
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));

    // The browser and the resolvers work with pointers to the server and the cache, so these two
    // are declared first and destroyed last.
    QMdnsEngine::Server server;
    QMdnsEngine::Cache cache;
    QMdnsEngine::Browser browser(&server, "_nmos-node._tcp.local.", &cache);
    QSignalSpy added(&browser, &QMdnsEngine::Browser::serviceAdded);
    QSignalSpy updated(&browser, &QMdnsEngine::Browser::serviceUpdated);
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, discoveryTimeoutMs);

    QNetworkAccessManager manager;
    for (const QList<QVariant> &event : qAsConst(added)) {
        const Service service = event.first().value<Service>();
        QCOMPARE(service.attributes().value("api_proto"), QByteArray("http"));
        QCOMPARE(service.attributes().value("api_ver"), QByteArray("v1.3"));
        QCOMPARE(service.attributes().value("pri"), QByteArray("100"));

        QMdnsEngine::Resolver resolver(&server, service.hostname(), &cache);
        QSignalSpy resolved(&resolver, &QMdnsEngine::Resolver::resolved);
        QTRY_VERIFY_WITH_TIMEOUT(!resolved.isEmpty(), discoveryTimeoutMs);
        // The URL is put together from announced data alone: the resolved address and the port of
        // the service. Since the node that answers must carry the service's name as its label, two
        // instances with swapped ports would fail here.
        QUrl self;
        self.setScheme(QStringLiteral("http"));
        self.setHost(resolved.first().first().value<QHostAddress>().toString());
        self.setPort(service.port());
        self.setPath(QStringLiteral("/x-nmos/node/v1.3/self"));
        const HttpExchange reply = HttpExchange::run(manager, "GET", self);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json().object().value("label").toString().toUtf8(), service.name());
    }

    // A connection changes the receivers: peer-to-peer clients learn it from "ver_rcv".
    SimNode *rx = simulator.nodes().at(1);
    const QString receiver = rx->model().ids(ResourceKind::Receiver).first();
    rx->connectionApi()
        .endpoint(ResourceKind::Receiver, receiver)
        ->patch({{"master_enable", true},
                 {"activation", QJsonObject {{"mode", "activate_immediate"}}}});
    // Other updates may arrive too, so the whole list is searched for the one that matters. The
    // counter starts at 0, and the single activation above makes it 1.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(updated.begin(), updated.end(),
                                         [](const QList<QVariant> &event) {
                                             const Service service = event.first().value<Service>();
                                             return service.name() == "studio-2"
                                                 && service.attributes().value("ver_rcv") == "1";
                                         }),
                             discoveryTimeoutMs);
}

void tst_Simulator::startFailsOnABusyPort()
{
    Simulator first(twoNodes(false));
    QString error;
    QVERIFY2(first.start(&error), qPrintable(error));

    SimOptions clash = twoNodes(false);
    // The second simulator's first node asks for the port that the first simulator's second node
    // is holding. That simulator has to stay alive until the end of the test, or the port would be
    // free again.
    clash.firstPort = first.nodes().at(1)->port();
    Simulator second(clash);
    QVERIFY(!second.start(&error));
    QVERIFY2(error.contains(QString::number(clash.firstPort)), qPrintable(error));
}

void tst_Simulator::thousandsOfNodesInOneProcess()
{
    // Starts from the default options and not from twoNodes(), which is why the last label is
    // "sim-node-2000". A listening port takes a file descriptor, so the process must be allowed
    // more than 2000 of them.
    SimOptions options;
    options.nodes = 2000;
    options.firstPort = 0;
    options.announce = false;
    Simulator simulator(options);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));

    // A set keeps a repeated port once, so a size of 2000 means that no two nodes share one.
    std::set<quint16> ports;
    for (const SimNode *node : simulator.nodes())
        ports.insert(node->port());
    QCOMPARE(ports.size(), std::size_t(2000));
    QNetworkAccessManager manager;
    const SimNode *last = simulator.nodes().last();
    const HttpExchange self = HttpExchange::run(
        manager, "GET",
        QUrl(QStringLiteral("http://%1/x-nmos/node/v1.3/self").arg(last->address())));
    QCOMPARE(self.json().object().value("label").toString(), QStringLiteral("sim-node-2000"));
}

void tst_Simulator::hostRecords_data()
{
    QTest::addColumn<bool>("ownHostNames");
    QTest::addColumn<QSet<QByteArray>>("hosts");
    QTest::newRow("own_host_names")
        << true << QSet<QByteArray> {"studio-1.local.", "studio-2.local."};
    // The empty set says that no particular name is expected: for this row the test checks just
    // that both nodes point to the same one.
    QTest::newRow("shared_host_name") << false << QSet<QByteArray>();
}

// Every node resolves to its own host when asked to, and only to the address it listens on.
void tst_Simulator::hostRecords()
{
    QFETCH(bool, ownHostNames);
    QFETCH(QSet<QByteArray>, hosts);

    ManualClock clock;
    // Declared before the simulator, which gets a pointer to it and is therefore destroyed first.
    FakeServer server;
    SimOptions options = twoNodes(true);
    options.hostNames = ownHostNames;
    Simulator simulator(options, &server);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    clock.passAnnouncements();

    QSet<QByteArray> srvTargets;
    QSet<QByteArray> addressNames;
    QSet<QHostAddress> addresses;
    for (const Record &record : sentRecords(server)) {
        if (record.type() == QMdnsEngine::SRV)
            srvTargets.insert(record.target());
        if (record.type() == QMdnsEngine::A || record.type() == QMdnsEngine::AAAA) {
            addressNames.insert(record.name());
            addresses.insert(record.address());
        }
    }
    QCOMPARE(srvTargets.size(), hosts.isEmpty() ? 1 : 2);
    if (!hosts.isEmpty())
        QCOMPARE(srvTargets, hosts);
    // Ties the two record types together: a host named by an SRV record has an address record, and
    // no address record names another host.
    QCOMPARE(addressNames, srvTargets);
    // The set has a single element, so an IPv6 record or another address of the machine would fail
    // the comparison.
    QCOMPARE(addresses, QSet<QHostAddress> {QHostAddress(QHostAddress::LocalHost)});
}

// A patch from another controller, as curl would send it: the Node API's "subscription"
// follows the active state and every activation bumps the TXT counter.
void tst_Simulator::outsidePatchShowsInNodeApiAndTxt()
{
    ManualClock clock;
    FakeServer server;
    Simulator simulator(twoNodes(true), &server);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    clock.passAnnouncements();
    SimNode *tx = simulator.nodes().at(0);
    SimNode *rx = simulator.nodes().at(1);
    const QString sender = tx->model().ids(ResourceKind::Sender).first();
    const QString receiver = rx->model().ids(ResourceKind::Receiver).first();
    QCOMPARE(announcedTxt(server, "studio-2", "ver_rcv"), QByteArray("0"));

    QNetworkAccessManager manager;
    const QJsonObject connect {
        {"sender_id", sender}, {"master_enable", true}, {"activation", activateNow}};
    QCOMPARE(patchStaged(manager, rx, "receivers", receiver, connect).status, 200);
    QCOMPARE(nodeApiSubscription(manager, rx, "receivers", receiver),
             (QJsonObject {{"sender_id", sender}, {"active", true}}));
    // The clock has not been advanced since the patch: the changed TXT record has to be among the
    // sent messages as soon as the request is answered.
    QCOMPARE(announcedTxt(server, "studio-2", "ver_rcv"), QByteArray("1"));
    // The same body again changes no parameter but is still an activation, so the counter goes
    // from 1 to 2.
    QCOMPARE(patchStaged(manager, rx, "receivers", receiver, connect).status, 200);
    QCOMPARE(announcedTxt(server, "studio-2", "ver_rcv"), QByteArray("2"));

    // Has no "sender_id", so the patch says nothing about the sender, and afterwards just the
    // active flag is compared.
    const QJsonObject disconnect {{"master_enable", false}, {"activation", activateNow}};
    QCOMPARE(patchStaged(manager, rx, "receivers", receiver, disconnect).status, 200);
    QCOMPARE(nodeApiSubscription(manager, rx, "receivers", receiver)["active"].toBool(), false);
    QCOMPARE(announcedTxt(server, "studio-2", "ver_rcv"), QByteArray("3"));

    // This body has no "master_enable", yet the sender is expected to be active afterwards, so it
    // must have been enabled before the patch.
    QCOMPARE(patchStaged(manager, tx, "senders", sender,
                         {{"receiver_id", receiver}, {"activation", activateNow}})
                 .status,
             200);
    QCOMPARE(nodeApiSubscription(manager, tx, "senders", sender),
             (QJsonObject {{"receiver_id", receiver}, {"active", true}}));
    // The counters are separate for each node and kind: the other node's "ver_rcv" has reached 3,
    // while this node's stays at 0.
    QCOMPARE(announcedTxt(server, "studio-1", "ver_snd"), QByteArray("1"));
    QCOMPARE(announcedTxt(server, "studio-1", "ver_rcv"), QByteArray("0"));
}

// A plant that powers up: the second of two nodes spread over 2 s comes a second later.
void tst_Simulator::announcementsSpreadOverTime()
{
    ManualClock clock;
    FakeServer server;
    SimOptions options = twoNodes(true);
    options.announceOverMs = 2000;
    Simulator simulator(options, &server);
    QString error;
    QVERIFY2(simulator.start(&error), qPrintable(error));
    // This moves the manual clock by 5000 ms, more than the second node's delay of 1000 ms, and
    // yet that node must still be missing below. The spread therefore runs in real time, and the
    // manual clock drives just the probing and announcing.
    clock.passAnnouncements();
    QCOMPARE(announcedTxt(server, "studio-1", "ver_rcv"), QByteArray("0"));
    QCOMPARE(announcedTxt(server, "studio-2", "ver_rcv"), QByteArray());

    // Advances the clock on every attempt. Once real time has let the second node start, its
    // probes still wait for the manual clock, so a single advance made too early would not bring
    // the record out.
    const auto secondAnnounced = [&] {
        clock.passAnnouncements();
        return announcedTxt(server, "studio-2", "ver_rcv") == "0";
    };
    QTRY_VERIFY(secondAnnounced());
}

QTEST_MAIN(tst_Simulator)
#include "tst_simulator.moc"
