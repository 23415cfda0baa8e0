/*
 * Starts a simulator, a registry and the control endpoint in one process, adds a node over HTTP
 * and checks what the simulator, the new node and a WebSocket subscriber then see. init() builds
 * the three afresh before a test row and cleanup() takes them down in reverse, so a node added by
 * one test is gone in the next. The order in init() matters: nodes that exist after start() are
 * handed to the registry by hand, and the nodeAdded connection made afterwards carries the later
 * ones.
 */
#include "simcontrol.h"

#include "httpexchange.h"
#include "nodemodel.h"
#include "simnode.h"
#include "simregistry.h"
#include "simulator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

// The tests count from these values: with two nodes and the prefix "ctl", the next node is
// expected to be labelled "ctl-3" and the node list to grow to three.
SimOptions twoQuietNodes()
{
    SimOptions options;
    options.nodes = 2;
    options.firstPort = 0;
    options.namePrefix = QStringLiteral("ctl");
    options.announce = false;
    return options;
}

} // namespace

// The plant changed while it runs: a node added through the control endpoint answers like
// the others and reaches a registry's subscribers as an added resource.
class tst_SimControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addedNodeAnswersAndIsRegistered();
    void refusals_data();
    void refusals();

private:
    // Plain concatenation, so path brings its own leading slash.
    QUrl controlUrl(const QString &path) const { return QUrl(control->baseUrl() + path); }

    // Declared in order of dependence: the registry is given the simulator's nodes and control a
    // reference to the simulator, so both must go before it does.
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<SimRegistry> registry;
    std::unique_ptr<SimControl> control;
    QNetworkAccessManager manager;
};

void tst_SimControl::init()
{
    simulator = std::make_unique<Simulator>(twoQuietNodes());
    QString error;
    QVERIFY2(simulator->start(&error), qPrintable(error));
    RegistryOptions options;
    options.enabled = true;
    registry = std::make_unique<SimRegistry>(options, QHostAddress(QHostAddress::LocalHost));
    for (SimNode *node : simulator->nodes())
        registry->addNode(node);
    // As the program does it.
    connect(simulator.get(), &Simulator::nodeAdded, registry.get(), &SimRegistry::addNode);
    QVERIFY2(registry->start(false, &error), qPrintable(error));
    control = std::make_unique<SimControl>(*simulator);
    QVERIFY2(control->listen(0, &error), qPrintable(error));
}

void tst_SimControl::cleanup()
{
    control.reset();
    registry.reset();
    simulator.reset();
}

void tst_SimControl::addedNodeAnswersAndIsRegistered()
{
    // The subscription is opened and its sync grain awaited before the node is added; otherwise
    // the new senders could be part of that first grain.
    const HttpExchange created = HttpExchange::run(
        manager, "POST", QUrl(registry->baseUrl() + QStringLiteral("/subscriptions")),
        QJsonDocument(QJsonObject {{"max_update_rate_ms", 100},
                                   {"persist", false},
                                   {"resource_path", "/senders"},
                                   {"params", QJsonObject()}})
            .toJson());
    QCOMPARE(created.status, 201);
    QWebSocket socket;
    QSignalSpy grains(&socket, &QWebSocket::textMessageReceived);
    socket.open(QUrl(created.json().object().value("ws_href").toString()));
    QTRY_COMPARE(grains.size(), 1); // the sync grain
    QSignalSpy added(simulator.get(), &Simulator::nodeAdded);

    const HttpExchange posted = HttpExchange::run(manager, "POST", controlUrl("/nodes"));
    QCOMPARE(posted.status, 201);
    // Compared without waiting: the signal must have fired by the time the reply is in.
    QCOMPARE(added.size(), 1);
    QCOMPARE(simulator->nodes().size(), 3);
    const SimNode *node = simulator->nodes().last();
    QCOMPARE(posted.json().object().value("label").toString(), QStringLiteral("ctl-3"));
    QCOMPARE(posted.json().object().value("address").toString(), node->address());
    const HttpExchange self = HttpExchange::run(
        manager, "GET",
        QUrl(QStringLiteral("http://%1/x-nmos/node/v1.3/self").arg(node->address())));
    QCOMPARE(self.status, 200);

    // Its senders reach the subscriber as added resources, nothing else.
    QTRY_COMPARE(grains.size(), 2);
    const QJsonArray events = QJsonDocument::fromJson(grains.last().first().toString().toUtf8())
                                  .object()["grain"]
                                  .toObject()["data"]
                                  .toArray();
    // A set, because the order of the events within the grain does not matter.
    QSet<QString> paths;
    for (const QJsonValue &event : events) {
        // In a grain, "pre" holds a resource's earlier state, so an added one has none.
        QVERIFY(!event.toObject().contains("pre"));
        paths.insert(event.toObject().value("path").toString());
    }
    const QStringList senders = node->model().ids(ResourceKind::Sender);
    QCOMPARE(paths, QSet<QString>(senders.begin(), senders.end()));
}

void tst_SimControl::refusals_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("error_get_nodes") << QByteArray("GET") << "/nodes" << 405;
    QTest::newRow("error_unknown_path") << QByteArray("POST") << "/node" << 404;
}

void tst_SimControl::refusals()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QCOMPARE(HttpExchange::run(manager, method, controlUrl(path)).status, status);
    // A refused request leaves the two starting nodes as they were.
    QCOMPARE(simulator->nodes().size(), 2);
}

QTEST_GUILESS_MAIN(tst_SimControl)
#include "tst_simcontrol.moc"
