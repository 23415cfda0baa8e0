/*
 * Drives QueryApiClient against a fake registry that answers HTTP and WebSocket on loopback ports.
 * The client lists each resource type, posts a subscription for it and opens a socket to the
 * ws_href in the answer, after which grains sent there come out as changed signals. The tests
 * cover that path, the order of grains in a burst, reconnection with growing waits, and polling
 * when a subscription cannot be used. They set up the registry before start() and then wait with
 * the QTRY macros, which keep the event loop running for client and registry alike.
 */
#include "nmos/queryapiclient.h"

#include "httpserver.h"
#include "support/freeport.h"
#include "support/logcapture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

namespace {

const QString senderId = QStringLiteral("b58aae65-1913-4f7b-aae2-2377446dd639");

QJsonObject senderLabelled(const QString &label)
{
    return {{"id", senderId}, {"label", label}};
}

// Wraps one event in a grain message. The topic is fixed to /senders/, so a subscription to
// another list refuses the message, and the tests count those refusals.
QString grain(const QJsonObject &event)
{
    const QJsonObject payload {{"type", "urn:x-nmos:format:data.event"},
                               {"topic", "/senders/"},
                               {"data", QJsonArray {event}}};
    return QString::fromUtf8(
        QJsonDocument(QJsonObject {{"grain_type", "event"}, {"grain", payload}}).toJson());
}

// A registry that does not page, with subscriptions whose ws_href a test chooses.
struct FakeRegistry
{
    QWebSocketServer sockets {QStringLiteral("registry"), QWebSocketServer::NonSecureMode};
    // In order of connection, and closed sockets stay in the list: its size counts the connections
    // ever made, which is how droppedSocketReconnects sees a new one.
    QList<QWebSocket *> clients;
    QList<HttpRequest> requests;
    // Read when a subscription is answered, so a test can replace it until the client starts.
    QString wsHref;
    // When set, the answer to every subscription request instead of a good one.
    HttpResponse subscriptionAnswer;
    bool hostileSubscriptions = false;
    // Declared last because its handler uses the members above: they are constructed before it can
    // answer a request and destroyed after it.
    HttpServer http {[this](const HttpRequest &request) { return answer(request); }};

    FakeRegistry()
    {
        sockets.listen(QHostAddress::LocalHost);
        http.listen();
        // The port is known only once the server listens, so the address cannot be made earlier.
        wsHref = QStringLiteral("ws://127.0.0.1:%1/ws").arg(sockets.serverPort());
        // The server hands its sockets over unowned: parented, they go with the server.
        QObject::connect(&sockets, &QWebSocketServer::newConnection, &sockets, [this] {
            QWebSocket *client = sockets.nextPendingConnection();
            client->setParent(&sockets);
            clients.append(client);
        });
    }

    QUrl base() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/x-nmos/query/v1.3").arg(http.port()));
    }

    HttpResponse answer(const HttpRequest &request)
    {
        // Recorded before the answer is chosen, so refused subscriptions are on record too.
        requests.append(request);
        if (request.method == "POST" && hostileSubscriptions)
            return subscriptionAnswer;
        if (request.method == "POST") {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            // Echoes the request and adds what a registry assigns. The lists all get the same id
            // and ws_href, so the fake cannot tell which list a socket serves; tests therefore
            // send to all sockets and let the client sort the grains out.
            QJsonObject subscription = body;
            subscription.insert("id", "7c903667-7113-4a8f-8865-1c63f9070a9e");
            subscription.insert("ws_href", wsHref);
            return HttpResponse::json(QJsonDocument(subscription).toJson(), 201);
        }
        // One short page: the listing ends at once and leaves a cursor for update polling.
        HttpResponse response
            = HttpResponse::json(request.path().endsWith("/senders")
                                     ? QJsonDocument(QJsonArray {senderLabelled("one")}).toJson()
                                     : QByteArray("[]"));
        response.addHeader("X-Paging-Limit", "10");
        response.addHeader("X-Paging-Until", "5:0");
        return response;
    }

    int subscriptionsPosted(const QByteArray &path) const
    {
        int count = 0;
        // A GET has no JSON body and yields an empty object. A POST without "persist" is not
        // counted either, as a missing value is not equal to false.
        for (const HttpRequest &request : requests) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            if (request.method == "POST" && body.value("resource_path").toString() == path
                && body.value("persist") == QJsonValue(false))
                ++count;
        }
        return count;
    }
};

// The warnings of subscriptions that refused a grain of another list's topic. They come on
// their own sockets, so a test waits for them rather than expecting them by a given moment.
int refusals(const LogCapture &log)
{
    const QStringList warnings = log.messages(QtWarningMsg);
    return int(std::count_if(warnings.cbegin(), warnings.cend(), [](const QString &text) {
        return text.contains(QStringLiteral("no event grain of /"));
    }));
}

// Short waits keep the tests quick. firstReconnectMs is also the 50 from which
// hostileSocketBacksOff counts its waits, so the two must change together.
QueryApiClient::Timing fastTiming()
{
    QueryApiClient::Timing timing;
    timing.pollIntervalMs = 50;
    timing.firstReconnectMs = 50;
    return timing;
}

} // namespace

class tst_QueryApiClient : public QObject
{
    Q_OBJECT

private slots:
    void listsThenGrains();
    void burstOfGrainsInOrder_data();
    void burstOfGrainsInOrder();
    void droppedSocketReconnects();
    void hostileSocketBacksOff_data();
    void hostileSocketBacksOff();
    void unusableSubscriptionPolls_data();
    void unusableSubscriptionPolls();
};

void tst_QueryApiClient::listsThenGrains()
{
    FakeRegistry registry;
    QueryApiClient client(registry.base(), QueryLimits(), fastTiming());
    QSignalSpy listed(&client, &QueryApiClient::listed);
    QSignalSpy changed(&client, &QueryApiClient::changed);
    QSignalSpy status(&client, &QueryApiClient::statusTextChanged);
    client.start();
    QTRY_COMPARE(listed.size(), allQueryResourceTypes().size());
    for (const QList<QVariant> &arguments : listed) {
        const QueryListing listing = arguments.first().value<QueryListing>();
        QVERIFY(listing.complete);
        QCOMPARE(listing.resources.size(), listing.type == QueryResourceType::Senders ? 1 : 0);
    }
    // Grains go to the sockets in registry.clients, so the test waits until there is one for each
    // type; a list not yet connected would miss its grain.
    QTRY_COMPARE(registry.clients.size(), allQueryResourceTypes().size());
    QCOMPARE(registry.subscriptionsPosted("/senders"), 1);

    // The fake sends a senders grain on every socket; the others' subscriptions refuse it.
    LogCapture log;
    for (QWebSocket *socket : registry.clients)
        socket->sendTextMessage(grain({{"path", senderId}, {"post", senderLabelled("one")}}));
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().value<QueryResourceType>(), QueryResourceType::Senders);
    // One subscription accepts the senders grain and the rest refuse it, so the number follows the
    // list of types when that grows.
    const int others = allQueryResourceTypes().size() - 1;
    QTRY_COMPARE(refusals(log), others);
    const auto refusalsShown
        = std::count_if(status.cbegin(), status.cend(), [](const QList<QVariant> &arguments) {
              return arguments.first().toString().contains(QStringLiteral("no event grain"));
          });
    // count_if returns a ptrdiff_t, and QCOMPARE wants both sides of one type.
    QCOMPARE(refusalsShown, std::ptrdiff_t(others));
}

void tst_QueryApiClient::burstOfGrainsInOrder_data()
{
    QTest::addColumn<qint64>("maxMessageBytes");
    QTest::addColumn<int>("labelChars");

    QTest::newRow("backlog_within_bound") << QueryLimits().maxPageBytes << 1;
    // A backlog of a few grains is over the bound: the oldest are read at once.
    QTest::newRow("backlog_over_bound") << qint64(1024) << 1;
    // A sync of large grains, far below the message limit, is still read a few at a time.
    QTest::newRow("sync_in_pieces") << QueryLimits().maxPageBytes << 256 * 1024;
}

// Grains sent faster than they are read come out each once, in the order sent.
void tst_QueryApiClient::burstOfGrainsInOrder()
{
    QFETCH(qint64, maxMessageBytes);
    QFETCH(int, labelChars);
    FakeRegistry registry;
    QueryLimits limits;
    // This limit also bounds a socket message: hostileSocketBacksOff sets it to 1024 and has a
    // frame of 4096 refused as larger than 1 KB.
    limits.maxPageBytes = maxMessageBytes;
    QueryApiClient client(registry.base(), limits, fastTiming());
    QSignalSpy changed(&client, &QueryApiClient::changed);
    client.start();
    QTRY_COMPARE(registry.clients.size(), allQueryResourceTypes().size());

    const int count = 40;
    LogCapture log;
    for (int i = 0; i < count; ++i) {
        // The leading number shows the order and the dots give the size. With labelChars 1 nothing
        // is padded, as "0" to "39" are long enough; with 256 * 1024, "7" is followed by 262143
        // dots, and 40 such labels make 10 MiB for each socket.
        const QString label = QString::number(i).leftJustified(labelChars, QLatin1Char('.'));
        const QString message = grain({{"path", senderId}, {"post", senderLabelled(label)}});
        for (QWebSocket *socket : registry.clients)
            socket->sendTextMessage(message);
    }
    // QTRY_COMPARE waits for this exact count, so a lost grain times out here.
    QTRY_COMPARE(changed.size(), count);
    QTRY_COMPARE(refusals(log), count * (allQueryResourceTypes().size() - 1));
    for (int i = 0; i < count; ++i) {
        // The first argument of changed is the type, the second its changes. One change per signal
        // means that grains read together are not merged.
        const auto changes = changed.at(i).at(1).value<QVector<ResourceChange>>();
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().resource.value("label").toString(),
                 QString::number(i).leftJustified(labelChars, QLatin1Char('.')));
    }
}

void tst_QueryApiClient::droppedSocketReconnects()
{
    FakeRegistry registry;
    QueryApiClient client(registry.base(), QueryLimits(), fastTiming());
    QSignalSpy listed(&client, &QueryApiClient::listed);
    QSignalSpy status(&client, &QueryApiClient::statusTextChanged);
    client.start();
    QTRY_COMPARE(registry.clients.size(), allQueryResourceTypes().size());
    const int before = listed.size();

    // The pattern leaves the list open, since the order in which the lists connect is not fixed.
    // ignoreMessage also fails the test if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Registry WebSocket for /\\w+ dropped"));
    registry.clients.first()->close();
    QTRY_VERIFY(client.statusText().contains(QStringLiteral("dropped")));
    // Listed anew and subscribed anew, so nothing that changed meanwhile is missed.
    QTRY_COMPARE(registry.clients.size(), allQueryResourceTypes().size() + 1);
    // One more listing, not one per type: the lists whose sockets stayed open are not fetched
    // again.
    QCOMPARE(listed.size(), before + 1);
}

void tst_QueryApiClient::hostileSocketBacksOff_data()
{
    // 0: the socket is closed as soon as it opens; -1: nothing listens at the ws_href
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("error_refused") << -1 << "(Connection refused)";
    QTest::newRow("error_closed_at_once") << 0 << "(closed)";
    // Refused before it is buffered, and named for what it is.
    QTest::newRow("error_frame_over_limit") << 4096 << "(message larger than 1 KB)";
}

void tst_QueryApiClient::hostileSocketBacksOff()
{
    QFETCH(int, frameBytes);
    QFETCH(QString, reason);
    // Wine reports the registry's close as a socket error; a real Windows must show which.
    if (frameBytes == 0 && qEnvironmentVariableIsSet("WINEPREFIX"))
        QSKIP("under Wine a closed WebSocket reads as a socket error");
    FakeRegistry registry;
    if (frameBytes < 0)
        registry.wsHref = QStringLiteral("ws://127.0.0.1:%1/ws").arg(unusedLoopbackPort());
    // FakeRegistry connected its own handler first, and Qt calls slots in the order they were
    // connected, so the last entry of clients is the socket that has just arrived.
    QObject::connect(&registry.sockets, &QWebSocketServer::newConnection, &registry.sockets,
                     [&registry, frameBytes] {
                         QWebSocket *client = registry.clients.last();
                         if (frameBytes == 0)
                             client->close();
                         else
                             client->sendTextMessage(QString(frameBytes, QLatin1Char(' ')));
                     });
    QueryLimits limits;
    limits.maxPageBytes = 1024;
    QueryApiClient client(registry.base(), limits, fastTiming());
    LogCapture log;
    client.start();
    // Each reconnection of a list waits twice as long as the one before.
    for (const int ms : {50, 100, 200}) {
        // The waits start at firstReconnectMs and double: 50, 100, 200. In the rows where the
        // socket does open before it drops, the wait still grows, so a connection that opens and
        // fails at once does not start it over. contains on a list matches whole entries, so
        // reason and wait must both be exact.
        const QString text = QStringLiteral("Registry WebSocket for /senders dropped %1; "
                                            "reconnecting in %2 ms")
                                 .arg(reason)
                                 .arg(ms);
        QTRY_VERIFY2_WITH_TIMEOUT(log.messages(QtWarningMsg).contains(text),
                                  qPrintable(log.messages(QtWarningMsg).join('\n')), 5000);
    }
}

void tst_QueryApiClient::unusableSubscriptionPolls_data()
{
    QTest::addColumn<HttpResponse>("answer");
    QTest::addColumn<QString>("reason");

    // These answers have status 201 and an id, so the ws_href is what makes them unusable. A
    // QJsonValue lets a row pass a number as well as text.
    const auto subscription = [](const QJsonValue &href) {
        return HttpResponse::json(
            QJsonDocument(
                QJsonObject {{"id", "7c903667-7113-4a8f-8865-1c63f9070a9e"}, {"ws_href", href}})
                .toJson(),
            201);
    };
    QTest::newRow("error_file_scheme")
        << subscription("file:///etc/passwd") << "gave file:///etc/passwd, not a ws or wss address";
    QTest::newRow("error_http_scheme")
        << subscription("http://127.0.0.1:1/ws") << "not a ws or wss address";
    QTest::newRow("error_href_number") << subscription(5) << "has no ws_href text";
    // A body that is not JSON parses to an empty object, so it gives the same reason as a ws_href
    // that is not text.
    QTest::newRow("error_not_json") << HttpResponse::text("<html>", 201) << "has no ws_href text";
    QTest::newRow("error_501") << HttpResponse::json("{}", 501) << "(HTTP status 501)";
}

void tst_QueryApiClient::unusableSubscriptionPolls()
{
    QFETCH(HttpResponse, answer);
    QFETCH(QString, reason);
    FakeRegistry registry;
    registry.hostileSubscriptions = true;
    registry.subscriptionAnswer = answer;
    QueryApiClient client(registry.base(), QueryLimits(), fastTiming());
    QSignalSpy listed(&client, &QueryApiClient::listed);
    // An ignoreMessage covers one message, and each list logs its own fallback, so one is needed
    // per type.
    for (int type = 0; type < allQueryResourceTypes().size(); ++type)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("; polling instead$"));
    client.start();
    QTRY_VERIFY(client.statusText().endsWith(QStringLiteral("; polling instead")));
    QVERIFY2(client.statusText().contains(reason), qPrintable(client.statusText()));
    // Polling shows in the request itself: the target asks for update order. The wait lets the
    // first poll interval of 50 ms pass.
    QTRY_VERIFY(std::any_of(
        registry.requests.cbegin(), registry.requests.cend(),
        [](const HttpRequest &request) { return request.target.contains("paging.order=update"); }));
    QCOMPARE(registry.clients.size(), 0);
    // A poll in update order only adds and updates: it never replaces the list.
    QTRY_VERIFY(std::any_of(listed.cbegin(), listed.cend(), [](const QList<QVariant> &arguments) {
        // The first listing of a type has complete set, as listsThenGrains checks, so one without
        // it must come from a poll.
        return !arguments.first().value<QueryListing>().complete;
    }));
}

// Sockets and timers need an event loop but no GUI, so this main makes a QCoreApplication and the
// tests run without a display.
QTEST_GUILESS_MAIN(tst_QueryApiClient)
#include "tst_queryapiclient.moc"
