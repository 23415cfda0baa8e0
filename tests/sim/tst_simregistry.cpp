/*
 * Runs a registry with simulated nodes on the loopback address and talks to it over real HTTP and
 * WebSocket connections. One registry with four nodes is started once and shared by most tests;
 * the large list and the announcement use registries of their own. Plain requests check documents
 * and paging, while subscriptions are made by a POST whose answer gives the WebSocket address to
 * open. The shared registry is silenced near the end, so tests that need its answers have to run
 * before that.
 */
#include "simregistry.h"

#include "httpexchange.h"
#include "is05schemas.h"
#include "nodemodel.h"
#include "schemavalidator.h"
#include "simnode.h"
#include "support/schemacheck.h"

#include "discovery/registrybrowser.h"
#include "nmos/querypager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {

// Sets the label alone; all other fields keep the defaults of NodeConfig.
NodeConfig loopbackNode(int number)
{
    NodeConfig config;
    config.label = QStringLiteral("reg-%1").arg(number);
    return config;
}

// The body of a subscription POST. Empty params means no filter, so every resource under the path
// is included.
QByteArray subscriptionRequest(const QString &path)
{
    return QJsonDocument(QJsonObject {{"max_update_rate_ms", 100},
                                      {"persist", false},
                                      {"resource_path", path},
                                      {"params", QJsonObject()}})
        .toJson();
}

} // namespace

// The simulated registry as a Query API client meets it: schema-valid documents, paging
// that yields every resource once, grains on subscriptions, and silence on request.
class tst_SimRegistry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void documentsMatchSchemas_data();
    void documentsMatchSchemas();
    void pagesGiveEveryResourceOnce_data();
    void pagesGiveEveryResourceOnce();
    void grainsOnEveryChange();
    void largeListSyncsInSeveralGrains();
    // Qt Test runs the slots in the order of declaration. This one leaves the shared registry
    // silent for good, so a new test that uses it belongs above.
    void stopsAnswering();
    void announcedForDiscovery();

private:
    // The path starts with a slash and follows the base URL, which already holds the API version.
    QUrl url(const QString &path) const { return QUrl(registry->baseUrl() + path); }
    // The socket of a new subscription, its first (sync) grain already read into sync.
    std::unique_ptr<QWebSocket> subscribe(const QString &path, QJsonObject *sync);

    // Members are destroyed in reverse order, so the registry, which is given plain pointers to
    // the nodes, goes before the nodes, and they go before the validator they were built with.
    SchemaValidator validator {is05SchemaDirectory()};
    QList<std::shared_ptr<SimNode>> nodes;
    std::unique_ptr<SimRegistry> registry;
    QNetworkAccessManager manager;
};

void tst_SimRegistry::initTestCase()
{
    RegistryOptions options;
    options.enabled = true;
    // Less than the number of nodes, so even the shortest list, four nodes, needs a second page.
    options.pageLimit = 3;
    registry = std::make_unique<SimRegistry>(options, QHostAddress(QHostAddress::LocalHost));
    for (int number = 1; number <= 4; ++number) {
        auto node = std::make_shared<SimNode>(loopbackNode(number), validator);
        QString error;
        QVERIFY2(node->start(&error), qPrintable(error));
        // The registry gets a plain pointer; the shared pointer appended below keeps the node
        // alive.
        registry->addNode(node.get());
        nodes.append(node);
    }
    QString error;
    // The false leaves out the announcement; announcedForDiscovery() passes true.
    QVERIFY2(registry->start(false, &error), qPrintable(error));
}

void tst_SimRegistry::documentsMatchSchemas_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("schema");
    QTest::newRow("base") << "/" << is04Schema("queryapi-base.json");
    // Each list name is also the name of its schema: "nodes" is checked against nodes.json.
    for (const char *list : {"nodes", "devices", "sources", "flows", "senders", "receivers"})
        QTest::newRow(list) << QStringLiteral("/%1?paging.limit=100").arg(list)
                            << is04Schema(QStringLiteral("%1.json").arg(list));
    QTest::newRow("subscriptions")
        << "/subscriptions" << is04Schema("queryapi-subscriptions-response.json");
}

void tst_SimRegistry::documentsMatchSchemas()
{
    QFETCH(QString, path);
    QFETCH(QString, schema);
    const HttpExchange exchange = HttpExchange::run(manager, "GET", url(path));
    QCOMPARE(exchange.status, 200);
    // schemaErrors() gives an empty text for a valid document, and comparing with that prints the
    // errors when there are some.
    QCOMPARE(schemaErrors(exchange.body, schema), QString());
}

void tst_SimRegistry::pagesGiveEveryResourceOnce_data()
{
    QTest::addColumn<int>("type");
    // The enum travels through the table as an int, which QFETCH reads without a metatype for
    // QueryResourceType.
    QTest::newRow("senders") << int(QueryResourceType::Senders);
    QTest::newRow("receivers") << int(QueryResourceType::Receivers);
    QTest::newRow("nodes") << int(QueryResourceType::Nodes);
}

void tst_SimRegistry::pagesGiveEveryResourceOnce()
{
    QFETCH(int, type);
    const QString path = queryResourcePath(QueryResourceType(type));
    // Asks for 1000 to show that the answer is still held to the pageLimit of 3.
    const HttpExchange all = HttpExchange::run(manager, "GET", url(path + "?paging.limit=1000"));
    // The server's limit wins over the client's.
    QCOMPARE(all.header("X-Paging-Limit"), QByteArray("3"));

    QueryPager pager(&manager, QUrl(registry->baseUrl()), QueryResourceType(type), QueryLimits());
    QSignalSpy pages(&pager, &QueryPager::pageRead);
    QSignalSpy finished(&pager, &QueryPager::finished);
    pager.start();
    // wait() returns true only for a signal that comes after the call, so this relies on the pager
    // finishing from the event loop and not inside start().
    QVERIFY(finished.wait());
    const QueryListing listing = finished.first().first().value<QueryListing>();
    QVERIFY2(listing.complete, qPrintable(listing.problem));
    QVector<QJsonObject> resources;
    // pageRead carries the earlier pages and finished the last one, so both are joined to get the
    // full list. With four nodes that is 3 + 1.
    for (const QList<QVariant> &page : pages)
        resources += page.first().value<QueryListing>().resources;
    resources += listing.resources;
    QSet<QString> ids;
    for (const QJsonObject &resource : resources)
        ids.insert(resource.value("id").toString());
    // The set drops repeated ids, so equal sizes mean that no resource came twice.
    QCOMPARE(ids.size(), resources.size());
    QCOMPARE(listing.ids, ids);
    // The count is taken from the nodes' own models and not from the registry, so a resource
    // missing from the pages shows up.
    int expected = 0;
    for (const auto &node : nodes)
        expected += type == int(QueryResourceType::Nodes)
            ? 1
            : node->model()
                  .ids(type == int(QueryResourceType::Senders) ? ResourceKind::Sender
                                                               : ResourceKind::Receiver)
                  .size();
    QCOMPARE(ids.size(), expected);
    // Guards the test itself: with 3 resources or fewer, one page would do and paging would go
    // untested.
    QVERIFY(expected > 3);
}

// Returns null if the subscription is refused, its answer breaks the schema or no grain comes
// within 5 seconds; sync is then left as it was. Callers must check the socket before using it.
std::unique_ptr<QWebSocket> tst_SimRegistry::subscribe(const QString &path, QJsonObject *sync)
{
    const HttpExchange created
        = HttpExchange::run(manager, "POST", url("/subscriptions"), subscriptionRequest(path));
    if (created.status != 201
        || !schemaErrors(created.body, is04Schema("queryapi-subscription-response.json")).isEmpty())
        return nullptr;
    auto socket = std::make_unique<QWebSocket>();
    // The spy is in place before the socket opens, so the first grain cannot slip past it.
    QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
    socket->open(QUrl(created.json().object().value("ws_href").toString()));
    // wait() looks only for a new message, so it is skipped when one is already there.
    if (messages.isEmpty() && !messages.wait(5000))
        return nullptr;
    *sync = QJsonDocument::fromJson(messages.first().first().toString().toUtf8()).object();
    return socket;
}

void tst_SimRegistry::grainsOnEveryChange()
{
    QJsonObject sync;
    std::unique_ptr<QWebSocket> socket = subscribe("/receivers", &sync);
    QVERIFY(socket);
    QCOMPARE(schemaErrors(QJsonDocument(sync).toJson(),
                          is04Schema("queryapi-subscriptions-websocket.json")),
             QString());
    const QJsonArray syncData = sync.value("grain").toObject().value("data").toArray();
    QVERIFY(!syncData.isEmpty());
    // Equal pre and post mark a sync event: the resource as it stands, not a change.
    for (const QJsonValue &event : syncData)
        QCOMPARE(event.toObject().value("pre"), event.toObject().value("post"));

    // A patch through a node's Connection API shows as a modified receiver.
    QSignalSpy messages(socket.get(), &QWebSocket::textMessageReceived);
    const SimNode &node = *nodes.first();
    // The receiver is on the first node and the sender on the last, so the subscription crosses
    // nodes.
    const QString receiver = node.model().ids(ResourceKind::Receiver).first();
    const QString sender = nodes.last()->model().ids(ResourceKind::Sender).first();
    // Two raw strings that the compiler joins into one JSON object, with %1 taking the sender's
    // id.
    const QByteArray patch
        = QStringLiteral(R"({"activation":{"mode":"activate_immediate"},"master_enable":true,)"
                         R"("sender_id":"%1"})")
              .arg(sender)
              .toUtf8();
    // The request goes to the node, not to the registry, so the grain below proves that the
    // registry picks up a change made on the node.
    const HttpExchange patched = HttpExchange::run(
        manager, "PATCH",
        QUrl(QStringLiteral("http://%1/x-nmos/connection/v1.1/single/receivers/%2/staged")
                 .arg(node.address(), receiver)),
        patch);
    QCOMPARE(patched.status, 200);
    // The grain may come while the PATCH is still being answered.
    QTRY_COMPARE(messages.size(), 1);
    // subscribe() had already used up the sync grain before this spy was made, so the first
    // message here is the change.
    const QByteArray grain = messages.first().first().toString().toUtf8();
    QCOMPARE(schemaErrors(grain, is04Schema("queryapi-subscriptions-websocket.json")), QString());
    const QJsonObject event = QJsonDocument::fromJson(grain)
                                  .object()["grain"]
                                  .toObject()["data"]
                                  .toArray()
                                  .first()
                                  .toObject();
    QCOMPARE(event.value("path").toString(), receiver);
    // A modified resource has both pre and post, and they differ. An added one would lack pre, a
    // removed one post.
    QVERIFY(event.contains("pre") && event.contains("post") && event["pre"] != event["post"]);
    QCOMPARE(event["post"].toObject()["subscription"].toObject()["sender_id"].toString(), sender);
}

// No message outgrows what a client takes: a list of more than a thousand resources is
// synchronised by several grains, which together hold every resource once.
void tst_SimRegistry::largeListSyncsInSeveralGrains()
{
    RegistryOptions options;
    options.enabled = true;
    SimRegistry large(options, QHostAddress(QHostAddress::LocalHost));
    QList<std::shared_ptr<SimNode>> largeNodes;
    for (int number = 1; number <= 6; ++number) {
        NodeConfig config = loopbackNode(number);
        // 64 of each kind makes 192 senders a node and 1152 over six nodes: too many for one grain
        // of 1000, few enough for two.
        config.endpoints.videoSenders = config.endpoints.audioSenders = config.endpoints.dataSenders
            = 64;
        auto node = std::make_shared<SimNode>(config, validator);
        QString error;
        QVERIFY2(node->start(&error), qPrintable(error));
        large.addNode(node.get());
        largeNodes.append(node);
    }
    QString error;
    QVERIFY2(large.start(false, &error), qPrintable(error));

    // subscribe() is no help here, as it asks the shared registry and reads just the first
    // message.
    const HttpExchange created = HttpExchange::run(
        manager, "POST", QUrl(large.baseUrl() + "/subscriptions"), subscriptionRequest("/senders"));
    QCOMPARE(created.status, 201);
    QWebSocket socket;
    QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
    socket.open(QUrl(created.json().object().value("ws_href").toString()));
    // Tries again while events are handled, until both grains are in or the time runs out.
    QTRY_COMPARE(messages.size(), 2);
    QSet<QString> paths;
    int events = 0;
    // qAsConst keeps the loop from detaching the spy's list, which would copy it.
    for (const QList<QVariant> &message : qAsConst(messages)) {
        const QJsonArray data = QJsonDocument::fromJson(message.first().toString().toUtf8())
                                    .object()["grain"]
                                    .toObject()["data"]
                                    .toArray();
        QVERIFY(data.size() <= 1000);
        for (const QJsonValue &event : data) {
            QCOMPARE(event.toObject().value("pre"), event.toObject().value("post"));
            paths.insert(event.toObject().value("path").toString());
            ++events;
        }
    }
    QCOMPARE(events, 6 * 192);
    // As many different paths as events means that no sender is repeated between the two grains.
    QCOMPARE(paths.size(), events);
}

void tst_SimRegistry::stopsAnswering()
{
    QJsonObject sync;
    std::unique_ptr<QWebSocket> socket = subscribe("/nodes", &sync);
    QVERIFY(socket);
    // Watches before the registry is told to stop, so the disconnect is not missed. An open
    // subscription has to be closed too, not just left without grains.
    QSignalSpy closed(socket.get(), &QWebSocket::disconnected);
    registry->stopAnswering();
    QVERIFY(closed.wait(5000));
    // Silence means that the request does not finish within its limit of 1000, which is not the
    // same as an error status.
    const HttpExchange silent = HttpExchange::run(manager, "GET", url("/nodes"), {}, 1000);
    QVERIFY(!silent.finished);
}

void tst_SimRegistry::announcedForDiscovery()
{
    RegistryOptions options;
    options.enabled = true;
    // A value of its own choosing, so that the comparison below shows it came through the
    // announcement.
    options.priority = 7;
    SimRegistry announced(options, QHostAddress(QHostAddress::LocalHost));
    QString error;
    QVERIFY2(announced.start(true, &error), qPrintable(error));

    RegistryBrowser browser;
    // Discovery takes its time, so this waits up to 20 seconds instead of the usual 5.
    QTRY_VERIFY_WITH_TIMEOUT(browser.current().has_value(), 20000);
    QCOMPARE(browser.current()->priority, 7);
    // The port ties what was found to this registry. The host is not compared.
    QCOMPARE(browser.current()->baseUrl.port(), QUrl(announced.baseUrl()).port());
    QCOMPARE(browser.current()->baseUrl.path(), QStringLiteral("/x-nmos/query/v1.3"));
}

// Runs with a QCoreApplication: sockets and timers need its event loop, but no display is needed.
QTEST_GUILESS_MAIN(tst_SimRegistry)
#include "tst_simregistry.moc"
