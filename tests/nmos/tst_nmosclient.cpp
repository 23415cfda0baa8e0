/*
 * Runs NmosClient against fake nodes on loopback and checks results, error texts, log warnings and
 * the exact requests each node received. The first tests use the static blocking calls, which wait
 * in a nested event loop and count their depth; the later ones go through client objects for
 * probes, lookups, SDP fetches and patches. Rows cover nodes that refuse, stay silent, break off,
 * send too much or send unusable ids. The last two tests give the client a Fallbacks object, which
 * supplies other addresses for a node and records the moves reported back.
 */
#include "nmos/nmosclient.h"

#include "nmos/nodeapiversion.h"
#include "nmos/nodefallbacks.h"

#include "support/fakenode.h"
#include "support/freeport.h"
#include "support/logcapture.h"
#include "support/nodefixture.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// The device lists' side of the fallbacks: the addresses by node address, and the moves.
struct Fallbacks : NodeFallbacks
{
    QStringList fallbacksOf(const QString &nodeAddress) const override
    {
        // A node without an entry gets an empty list, which means it has no other address.
        return of.value(nodeAddress);
    }
    // Moves are appended without removing duplicates, so a move reported twice makes the
    // comparison with a list of one address fail.
    void nodeMoved(const QString &address) override { moved.append(address); }

    QHash<QString, QStringList> of;
    QStringList moved;
};

// An address on loopback where nothing listens: a connection there is refused at once.
QString refusedAddress(quint16 port)
{
    // The callers pass the port of a running fake node, so the refused address and the answering
    // one differ only in the host.
    return QStringLiteral("127.0.0.2:%1").arg(port);
}

} // namespace

class tst_NmosClient : public QObject
{
    Q_OBJECT

private slots:
    void fifthNestedExchangeIsRefused_data();
    void fifthNestedExchangeIsRefused();

    void getFailures_data();
    void getFailures();
    void getJsonArrayFailures_data();
    void getJsonArrayFailures();
    void patchOutcomes_data();
    void patchOutcomes();
    void patchRequestAsSent();

    void silentNodeTimesOut_data();
    void silentNodeTimesOut();

    void probes_data();
    void probes();
    void probeSpeaksHighestCommonVersion_data();
    void probeSpeaksHighestCommonVersion();

    void hostileNode_data();
    void hostileNode();

    void checkFallsBack_data();
    void checkFallsBack();
    void commandStaysAtTheAnsweringAddress_data();
    void commandStaysAtTheAnsweringAddress();

private:
    // Passed to the static blocking calls. The tests that create an NmosClient do not hand it
    // over.
    QNetworkAccessManager manager;
};

void tst_NmosClient::fifthNestedExchangeIsRefused_data()
{
    QTest::addColumn<bool>("fifthIsPatch");
    QTest::newRow("get") << false;
    QTest::newRow("patch") << true;
}

// Four exchanges wait inside each other's event loops; the fifth must fail at once without
// reaching the network, and every level must give its slot back.
void tst_NmosClient::fifthNestedExchangeIsRefused()
{
    QFETCH(bool, fifthIsPatch);
    FakeNode node;
    // The delay keeps each outer exchange open while the inner ones start; if /slow answered at
    // once, the calls might never be four deep.
    HttpResponse slow = HttpResponse::json("[1]");
    slow.delayMs = 300;
    node.respond("GET", "/slow", slow);
    // Both /fifth answers would succeed, so a failure at level 5 can come only from the client's
    // own limit.
    node.respondJson("GET", "/fifth", "[]");
    node.respondJson("PATCH", "/fifth", "{}");

    const int depthBefore = NmosClient::currentRequestDepth();
    QString fifthError;
    // Starts as true, the opposite of what is expected, so the test also fails if level 5 is never
    // reached.
    bool fifthResult = true;
    int depthAtFifth = -1;
    // Held in a std::function because the lambda calls itself. The timers keep a reference to it,
    // which stays valid because the exchanges that run them end before nest(1) returns.
    std::function<void(int)> nest = [&](int level) {
        if (level == 5) {
            depthAtFifth = NmosClient::currentRequestDepth();
            if (fifthIsPatch) {
                fifthResult = NmosClient::blockingPatch(&manager, QUrl(node.url("/fifth")), {},
                                                        nullptr, &fifthError);
            } else {
                // Reduced to the same meaning as the patch result: true if the exchange brought
                // something. A refused GET returns an empty body and gives false.
                fifthResult
                    = !NmosClient::blockingGet(&manager, node.url("/fifth"), nullptr, &fifthError)
                           .isEmpty();
            }
            return;
        }
        // Must be set before the blocking call below, whose event loop runs it. Level 1 waits in
        // its GET while the timer starts level 2, and so on up to level 5.
        QTimer::singleShot(0, [&nest, level] { nest(level + 1); });
        NmosClient::blockingGet(&manager, node.url("/slow"));
        // With this level's exchange over, only the outer ones count: after level 4 returns, the
        // depth is 3 above the start. A failing QCOMPARE leaves only the lambda, not the test
        // function.
        QCOMPARE(NmosClient::currentRequestDepth(), depthBefore + level - 1);
    };
    nest(1);

    // Four slots are taken when level 5 begins, so its call is the one over the limit.
    QCOMPARE(depthAtFifth, 4);
    QVERIFY(!fifthResult);
    QCOMPARE(fifthError, QStringLiteral("Reentrant call depth exceeded"));
    // Four lines and no /fifth among them: the refused call sent nothing.
    QCOMPARE(node.requestLines(),
             QList<QByteArray>({"GET /slow", "GET /slow", "GET /slow", "GET /slow"}));
    QCOMPARE(NmosClient::currentRequestDepth(), depthBefore);
}

void tst_NmosClient::getFailures_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<int>("expectedStatus"); // -1: not written
    QTest::addColumn<bool>("expectError");

    QTest::newRow("ok") << HttpResponse::json("[1]") << QByteArray("[1]") << 200 << false;
    QTest::newRow("error_404") << HttpResponse::json("{}", 404) << QByteArray() << -1 << true;
    QTest::newRow("error_500") << HttpResponse::json("{}", 500) << QByteArray() << -1 << true;
    // The Location leads to another port, so following it would not bring back this body and
    // status. The redirect itself counts as an answer, without an error.
    HttpResponse moved = HttpResponse::text("moved", 301);
    moved.addHeader("Location", "http://127.0.0.1:1/elsewhere");
    QTest::newRow("redirect_not_followed") << moved << QByteArray("moved") << 301 << false;
    // The connection closes before the reply is complete, and the part that did arrive must not be
    // returned as a body.
    HttpResponse cut = HttpResponse::json("[1,2,3,4,5,6,7,8]");
    cut.delivery = HttpResponse::Delivery::CloseMidReply;
    QTest::newRow("error_closed_mid_reply") << cut << QByteArray() << -1 << true;
}

void tst_NmosClient::getFailures()
{
    QFETCH(HttpResponse, response);
    QFETCH(QByteArray, expectedBody);
    QFETCH(int, expectedStatus);
    QFETCH(bool, expectError);

    FakeNode node;
    node.respond("GET", "/r", response);
    // Starts at -1 so that a status that was never written can be told from one that was.
    int status = -1;
    QString error;
    QCOMPARE(NmosClient::blockingGet(&manager, node.url("/r"), &status, &error), expectedBody);
    QCOMPARE(status, expectedStatus);
    QCOMPARE(!error.isEmpty(), expectError);
    // A failed exchange must give back its slot too, or later calls would run into the depth
    // limit.
    QCOMPARE(NmosClient::currentRequestDepth(), 0);
}

void tst_NmosClient::getJsonArrayFailures_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QByteArray>("expectedArray");
    QTest::addColumn<QString>("expectedWarning"); // regular expression; empty: no log at all

    QTest::newRow("array") << HttpResponse::json("[{\"id\":\"a\"}]")
                           << QByteArray("[{\"id\":\"a\"}]") << QString();
    QTest::newRow("error_404") << HttpResponse::json("{}", 404) << QByteArray("[]")
                               << "^Unable to connect: HTTP status 404$";
    // A 302 is no failure for the GET, so there is no error text to add to the warning. The
    // pattern accepts it with or without the space after the colon.
    QTest::newRow("error_3xx_empty_error_text")
        << HttpResponse::text("", 302) << QByteArray("[]") << "^Unable to connect: ?$";
    // An answer that arrives but holds no array gives an empty array and no warning, unlike a
    // failed request.
    QTest::newRow("error_2xx_not_json")
        << HttpResponse::text("<html/>") << QByteArray("[]") << QString();
    QTest::newRow("error_2xx_object")
        << HttpResponse::json("{\"id\":\"a\"}") << QByteArray("[]") << QString();
}

void tst_NmosClient::getJsonArrayFailures()
{
    QFETCH(HttpResponse, response);
    QFETCH(QByteArray, expectedArray);
    QFETCH(QString, expectedWarning);

    FakeNode node;
    node.respond("GET", "/list/", response);
    NmosClient client;
    // Created before the call, so that the warnings of the request are captured.
    LogCapture log;
    const QJsonArray array = client.getJsonArray(node.url("/list/"));
    QCOMPARE(QJsonDocument(array).toJson(QJsonDocument::Compact), expectedArray);
    const QStringList warnings = log.messages(QtWarningMsg);
    if (expectedWarning.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(QRegularExpression(expectedWarning).match(warnings.first()).hasMatch(),
                 qPrintable(warnings.first()));
    }
}

void tst_NmosClient::patchOutcomes_data()
{
    QTest::addColumn<int>("replyStatus"); // 0: nothing listens
    QTest::addColumn<bool>("expectedResult");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<bool>("expectError");

    QTest::newRow("ok_200") << 200 << true << 200 << false;
    QTest::newRow("ok_202") << 202 << true << 202 << false;
    // A redirect counts as a completed patch here: the result is true and the status is passed on.
    QTest::newRow("completed_301") << 301 << true << 301 << false;
    QTest::newRow("error_400") << 400 << false << 400 << true;
    QTest::newRow("error_500") << 500 << false << 500 << true;
    // Here the status is written as 0, whereas a failed GET leaves the caller's variable
    // untouched.
    QTest::newRow("error_nothing_listens") << 0 << false << 0 << true;
}

void tst_NmosClient::patchOutcomes()
{
    QFETCH(int, replyStatus);
    QFETCH(bool, expectedResult);
    QFETCH(int, expectedStatus);
    QFETCH(bool, expectError);

    FakeNode node;
    node.respondJson("PATCH", "/staged", "{}", replyStatus);
    // For the row with status 0 the URL leads to an unused port, and the fake node is not asked at
    // all.
    const QString url = replyStatus == 0
        ? QStringLiteral("http://127.0.0.1:%1/staged").arg(unusedLoopbackPort())
        : node.url("/staged");
    int status = -1;
    QString error;
    QCOMPARE(
        NmosClient::blockingPatch(&manager, QUrl(url, QUrl::TolerantMode), {}, &status, &error),
        expectedResult);
    QCOMPARE(status, expectedStatus);
    QCOMPARE(!error.isEmpty(), expectError);
    QCOMPARE(NmosClient::currentRequestDepth(), 0);
}

void tst_NmosClient::patchRequestAsSent()
{
    FakeNode node;
    node.respondJson("PATCH", "/single/receivers/r1/staged", "{}");
    // The keys are given out of order on purpose of the comparison below: QJsonObject sorts them,
    // so z, a, m is sent as a, m, z, and the inner y, b as b, y.
    QJsonObject inner {{"y", true}, {"b", QJsonValue::Null}};
    QJsonObject body {{"z", 1}, {"a", inner}, {"m", "line1\nline2"}};
    QVERIFY(
        NmosClient::blockingPatch(&manager, QUrl(node.url("/single/receivers/r1/staged")), body));

    QCOMPARE(node.requests().size(), 1);
    const HttpRequest &request = node.requests().first();
    QCOMPARE(request.method, QByteArray("PATCH"));
    QCOMPARE(request.target, QByteArray("/single/receivers/r1/staged"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // The body is compact JSON. In the raw string \n is a backslash and an n, the escaped form of
    // the line break in the value.
    QCOMPARE(request.body, QByteArray(R"({"a":{"b":null,"y":true},"m":"line1\nline2","z":1})"));
}

void tst_NmosClient::silentNodeTimesOut_data()
{
    QTest::addColumn<bool>("patch");
    QTest::newRow("get") << false;
    QTest::newRow("patch") << true;
}

void tst_NmosClient::silentNodeTimesOut()
{
    QFETCH(bool, patch);
    FakeNode node;
    HttpResponse silence;
    // The request is accepted but never answered, so only the client's own timeout can end the
    // call.
    silence.delivery = HttpResponse::Delivery::NeverAnswer;
    node.respond(patch ? "PATCH" : "GET", "/silent", silence);

    QElapsedTimer elapsed;
    elapsed.start();
    QString error;
    bool failed = false;
    if (patch)
        failed
            = !NmosClient::blockingPatch(&manager, QUrl(node.url("/silent")), {}, nullptr, &error);
    else
        failed = NmosClient::blockingGet(&manager, node.url("/silent"), nullptr, &error).isEmpty();

    QVERIFY(failed);
    QCOMPARE(error, QStringLiteral("No answer from the node within 5 seconds"));
    // The bound leaves room for a slow machine, yet fails if the call waits through three timeouts
    // or more.
    QVERIFY(elapsed.elapsed() < 3 * NmosClient::transferTimeoutMs);
    QCOMPARE(NmosClient::currentRequestDepth(), 0);
}

void tst_NmosClient::probes_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("expectedWarnings");

    // Both lists get the same four cases, with the list's name in front of the row name to keep
    // the names distinct.
    for (const QByteArray &list : {QByteArray("senders"), QByteArray("receivers")}) {
        const QByteArray path = "/x-nmos/node/v1.3/" + list + '/';
        QTest::newRow(list + "_listed")
            << path << HttpResponse::json("[{\"id\":\"x\"}]") << true << 0;
        QTest::newRow(list + "_empty_array") << path << HttpResponse::json("[]") << false << 0;
        // An object where a list belongs counts as nothing listed and causes no warning; only the
        // 404 does.
        QTest::newRow(list + "_empty_object") << path << HttpResponse::json("{}") << false << 0;
        QTest::newRow(list + "_error_404") << path << HttpResponse::json("{}", 404) << false << 1;
    }
}

void tst_NmosClient::probes()
{
    QFETCH(QByteArray, path);
    QFETCH(HttpResponse, response);
    QFETCH(bool, expected);
    QFETCH(int, expectedWarnings);

    FakeNode node;
    // The listing offers v1.3 alone, which fixes the version in the paths of the rows.
    node.respondJson("GET", "/x-nmos/node/", R"(["v1.3/"])");
    node.respond("GET", path, response);
    NmosClient client;
    LogCapture log;
    const bool senders = path.contains("senders");
    QCOMPARE(senders ? client.hasSenders(node.address()) : client.hasReceivers(node.address()),
             expected);
    // The order matters: the versions are asked first, then the one list that was probed, and
    // nothing else.
    QCOMPARE(node.requestLines(), (QList<QByteArray> {"GET /x-nmos/node/", "GET " + path}));
    QCOMPARE(log.messages(QtWarningMsg).size(), expectedWarnings);
}

namespace {

// Both ids are well-formed UUIDs, as the client skips resources with an invalid id.
const QString senderId = QStringLiteral("5e000000-0000-4000-8000-000000000001");
const QString receiverId = QStringLiteral("ec000000-0000-4000-8000-000000000002");
const QByteArray manifest = "/x-manufacturer/senders/s/stream.sdp";
// Built from receiverId, which must stay above it: within one source file, such objects are
// initialized in the order of their definitions.
const QByteArray stagedReceiverPath
    = QByteArray(connectionApiPath) + "/single/receivers/" + receiverId.toUtf8() + "/staged";
const QByteArray activeReceiverPath
    = QByteArray(connectionApiPath) + "/single/receivers/" + receiverId.toUtf8() + "/active";

// An answer that never completes. Rows that use it expect the client to stop at its size limit
// rather than collect until memory runs out.
HttpResponse endless(const QByteArray &piece)
{
    HttpResponse response = HttpResponse::json(piece);
    response.delivery = HttpResponse::Delivery::EndlessChunked;
    return response;
}

} // namespace

// What a malicious or broken node answers, and what the client makes of it: every row ends
// with a clear failure or a bounded result, and no receiver is patched with what it sent.
void tst_NmosClient::probeSpeaksHighestCommonVersion_data()
{
    QTest::addColumn<HttpResponse>("listing");
    QTest::addColumn<QByteArray>("expectedList"); // empty: the probe asks for nothing more

    QTest::newRow("only_v1_2") << HttpResponse::json(R"(["v1.2/"])")
                               << QByteArray("/x-nmos/node/v1.2/senders/");
    // The node offers v1.4 and v2.0, but v1.1 is the highest version that the client speaks too.
    QTest::newRow("highest_common") << HttpResponse::json(R"(["v1.0/","v1.1/","v1.4/","v2.0/"])")
                                    << QByteArray("/x-nmos/node/v1.1/senders/");
    QTest::newRow("without_slashes")
        << HttpResponse::json(R"(["v1.3","v1.2"])") << QByteArray("/x-nmos/node/v1.3/senders/");
    // Without a list of versions the probe goes on with v1.3 instead of failing.
    QTest::newRow("no_listing_highest")
        << HttpResponse::json("{}", 404) << QByteArray("/x-nmos/node/v1.3/senders/");
    // With no common version the probe ends after the first GET and reports no senders.
    QTest::newRow("error_none_spoken") << HttpResponse::json(R"(["v2.0/"])") << QByteArray();
}

// A typed address: one GET of the node's versions, then every request in the highest common.
void tst_NmosClient::probeSpeaksHighestCommonVersion()
{
    QFETCH(HttpResponse, listing);
    QFETCH(QByteArray, expectedList);

    FakeNode node;
    node.respond("GET", "/x-nmos/node/", listing);
    node.respondJson("GET", expectedList, R"([{"id":"x"}])");
    NmosClient client;
    LogCapture log;
    QCOMPARE(client.hasSenders(node.address()), !expectedList.isEmpty());
    QList<QByteArray> expected {"GET /x-nmos/node/"};
    if (!expectedList.isEmpty())
        expected.append("GET " + expectedList);
    QCOMPARE(node.requestLines(), expected);
    if (expectedList.isEmpty())
        return;
    // With the earlier requests cleared, the first line shows that findSender() goes straight to
    // the list and does not ask for the versions again.
    node.clearRequests();
    NmosClient::SenderInfo sender;
    client.findSender(node.address(), NmosClient::Video, sender, QStringLiteral("x"));
    QCOMPARE(node.requestLines().value(0), "GET " + expectedList);
}

void tst_NmosClient::hostileNode_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<HttpResponse>("response");
    // Names the client call that hostileNode() makes; any text other than the two it compares with
    // leads to patchReceiver().
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("expectedResult"); // 1 for true, 0 for false
    QTest::addColumn<QString>("expectedWarning"); // regular expression

    const QByteArray receivers = QByteArray(nodeApiPath) + "/receivers/";
    // Spaces are valid before a JSON value, so nothing but the size can end this answer.
    QTest::newRow("list_endless_chunked")
        << receivers << endless(QByteArray(60000, ' ')) << "findReceiver" << 0
        << "^Unable to connect: Answer larger than 32 MB$";
    QTest::newRow("active_endless_chunked")
        << activeReceiverPath << endless("{\"transport_file\":") << "fetchReceiverActiveSdp" << 0
        << "^Unable to connect: 127\\.0\\.0\\.1:\\d+: Answer larger than 1 MB$";
    // The letters alone are 1048576 bytes, and the 8 bytes of JSON around them push the answer
    // past 1 MB. The JSON is valid, so only the size can fail it.
    QTest::newRow("active_oversized")
        << activeReceiverPath
        << HttpResponse::json("{\"x\":\"" + QByteArray(1024 * 1024, 'a') + "\"}")
        << "fetchReceiverActiveSdp" << 0
        << "^Unable to connect: 127\\.0\\.0\\.1:\\d+: Answer larger than 1 MB$";
    // It starts as an SDP should, so the size of over 300 KB is the only reason to refuse it.
    QTest::newRow("manifest_oversized")
        << manifest
        << HttpResponse::text("v=0\r\ni=" + QByteArray(300 * 1024, 'a') + "\r\n", 200,
                              "application/sdp")
        << "patchReceiver" << 0 << "Answer larger than 256 KB$";
    QTest::newRow("manifest_endless_chunked")
        << manifest << endless("v=0\r\n") << "patchReceiver" << 0 << "Answer larger than 256 KB$";
    // Status 200 and a small body are not enough: the content has to start like an SDP.
    QTest::newRow("manifest_not_sdp")
        << manifest << HttpResponse::text("<html><body>admin</body></html>", 200, "text/html")
        << "patchReceiver" << 0 << "the answer is no SDP: does not start with";
    QTest::newRow("ok_manifest_sdp")
        << manifest << HttpResponse::text("v=0\r\ns=Cam1\r\n", 200, "application/sdp")
        << "patchReceiver" << 1 << QString();
    // Three ids with characters that would change the path, query or fragment of a URL, then one
    // valid id. All have the video format, so the format cannot be what rules the first three out.
    const QByteArray pathIds = "[" + QByteArray(R"({"id":"../../../../../admin/","label":"A")")
        + R"(,"format":"urn:x-nmos:format:video"},)"
        + R"({"id":"a?inject=1&","label":"B","format":"urn:x-nmos:format:video"},)"
        + R"({"id":"a#frag","label":"C","format":"urn:x-nmos:format:video"},)" + R"({"id":")"
        + receiverId.toUtf8() + R"(","label":"D","format":"urn:x-nmos:format:video"}])";
    // The valid fourth receiver is still found. One warning gives the number skipped and quotes
    // the first id.
    QTest::newRow("ids_with_path_characters")
        << receivers << HttpResponse::json(pathIds) << "findReceiver" << 1
        << "^Skipped 3 resources of .* with an invalid id, the first: \"../../../../../admin/\"$";
}

void tst_NmosClient::hostileNode()
{
    QFETCH(QByteArray, path);
    QFETCH(HttpResponse, response);
    QFETCH(QString, operation);
    QFETCH(int, expectedResult);
    QFETCH(QString, expectedWarning);

    FakeNode node;
    // Known in advance, so the client does not ask for the versions; the check of request lines at
    // the end would not accept that GET.
    NodeApiVersion::learn(node.address(), NodeApiVersion::fallback());
    node.respond("GET", path, response);
    // A sender that cannot be activated: an unusable manifest ends the patch there.
    node.respondJson(
        "PATCH", QByteArray(connectionApiPath) + "/single/senders/" + senderId.toUtf8() + "/staged",
        "{}", 400);
    // The staged receiver would accept a patch, so if the client sent one by mistake, the request
    // line would show it.
    node.respondJson("PATCH", stagedReceiverPath, "{}");
    NmosClient::SenderInfo sender;
    sender.id = senderId;
    sender.manifestHref = node.url(manifest);
    sender.address = node.address();
    NmosClient::ReceiverInfo receiver;
    receiver.id = receiverId;
    receiver.address = node.address();

    NmosClient client;
    LogCapture log;
    int result = -1;
    QString error;
    if (operation == QLatin1String("findReceiver")) {
        NmosClient::ReceiverInfo found;
        result = client.findReceiver(node.address(), NmosClient::Video, found, QString());
        // On failure the output must stay as it was, with an empty id.
        QCOMPARE(found.id, result ? receiverId : QString());
    } else if (operation == QLatin1String("fetchReceiverActiveSdp")) {
        QString sdp;
        result = client.fetchReceiverActiveSdp(receiver, sdp);
    } else {
        result = client.patchReceiver(sender, receiver, &error);
        QCOMPARE(error.isEmpty(), bool(result));
        // The caller gets this general text for each kind of bad manifest; the precise reason is
        // in the logged warning.
        if (!result)
            QCOMPARE(error, node.address() + QStringLiteral(": Failed to fetch Sender SDP."));
    }
    QCOMPARE(result, expectedResult);

    const QStringList warnings = log.messages(QtWarningMsg);
    if (expectedWarning.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    } else {
        QVERIFY2(!warnings.isEmpty(), "no warning");
        // Only the first warning is matched, so the cause must be logged before any warnings that
        // follow from it.
        QVERIFY2(QRegularExpression(expectedWarning).match(warnings.first()).hasMatch(),
                 qPrintable(warnings.first()));
    }
    // Requests never leave their API, and a receiver is patched only with an SDP.
    for (const QByteArray &line : node.requestLines()) {
        // The devices list is the one further GET allowed beside the row's own path.
        QVERIFY2(line.startsWith("GET " + path) || line == "GET /x-nmos/node/v1.3/devices/"
                     || line.startsWith("PATCH " + QByteArray(connectionApiPath)),
                 line.constData());
        if (line == "PATCH " + stagedReceiverPath)
            QVERIFY2(expectedResult == 1, "receiver patched");
    }
}

void tst_NmosClient::checkFallsBack_data()
{
    QTest::addColumn<bool>("listedAnswers500"); // else it refuses the connection
    QTest::addColumn<bool>("fallbackUp");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("expectedError"); // "{fallback}": the fallback's address

    QTest::newRow("refused_fallback_answers") << false << true << true << "";
    // The error begins with the failure of the listed address and then names the fallbacks that
    // were tried.
    QTest::newRow("error_every_address_refused")
        << false << false << false
        << "Connection refused; the node's other addresses failed too: {fallback}";
    QTest::newRow("error_http_500_not_retried") << true << true << false << "HTTP status 500";
}

// A box's check of a node whose address does not take the connection asks the node's
// fallbacks; an address that answers, even with an error, is the node's answer.
void tst_NmosClient::checkFallsBack()
{
    QFETCH(bool, listedAnswers500);
    QFETCH(bool, fallbackUp);
    QFETCH(bool, expected);
    QFETCH(QString, expectedError);

    FakeNode fallbackNode;
    NodeFixture("transmitter-node").serve(fallbackNode);
    // The versions are set apart from the fixture, so both fake nodes offer v1.3.
    fallbackNode.respondJson("GET", "/x-nmos/node/", R"(["v1.3/"])");
    FakeNode sick;
    sick.respondJson("GET", "/x-nmos/node/", R"(["v1.3/"])");
    sick.respondJson("GET", "/x-nmos/node/v1.3/senders/", "{}", 500);
    // With a 500 the listed node is reachable; otherwise nothing accepts the connection, which is
    // the case that leads to the fallbacks.
    const QString listed = listedAnswers500 ? sick.address() : refusedAddress(fallbackNode.port());
    const QString fallback = fallbackUp ? fallbackNode.address()
                                        : QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
    // The client gets only a pointer to it. Declared before the client, it is destroyed after it.
    Fallbacks fallbacks;
    fallbacks.of.insert(listed, {fallback});
    NmosClient client;
    client.setFallbacks(&fallbacks);

    QString error;
    QCOMPARE(client.hasSenders(listed, &error), expected);
    // The fallback's port is known only at run time, so the placeholder is filled in here.
    QCOMPARE(error, expectedError.replace(QLatin1String("{fallback}"), fallback));
    // A move is reported only when the fallback answered; a failed attempt leaves the list empty.
    QCOMPARE(fallbacks.moved, expected ? QStringList {fallback} : QStringList());
    if (listedAnswers500)
        QVERIFY(fallbackNode.requests().isEmpty());
}

void tst_NmosClient::commandStaysAtTheAnsweringAddress_data()
{
    QTest::addColumn<bool>("controlsAtNodeHost");
    QTest::newRow("controls_at_node_host") << true;
    QTest::newRow("error_controls_at_other_host") << false;
}

// One command on a node whose listed address refuses: its lists, its sender's manifest and its
// Connection API (named at the listed host) are read at the fallback that answered, which is
// found once and reported when the command ends. A Connection API its controls name at
// another host is not the node's to move.
void tst_NmosClient::commandStaysAtTheAnsweringAddress()
{
    QFETCH(bool, controlsAtNodeHost);
    FakeNode fallbackNode;
    const NodeFixture fixture("transmitter-node");
    fixture.serve(fallbackNode);
    // The node runs only at its fallback address, while its documents still name this one.
    const QString listed = refusedAddress(fallbackNode.port());
    // The node's documents name the address that went.
    QByteArray lists = QJsonDocument(fixture.document(listed)).toJson(QJsonDocument::Compact);
    const QString elsewhere = QStringLiteral("127.0.0.3:%1").arg(fallbackNode.port());
    // Only the Connection API moves to the other host. The manifest URLs keep the listed one, so
    // lookups and the SDP fetch work in both rows and just the activation differs.
    if (!controlsAtNodeHost)
        lists.replace(QStringLiteral("http://%1/x-nmos/connection/").arg(listed).toUtf8(),
                      QStringLiteral("http://%1/x-nmos/connection/").arg(elsewhere).toUtf8());
    // Replaces the lists served by the fixture and therefore has to come after serve().
    fallbackNode.serveNodeLists(QJsonDocument::fromJson(lists));
    NodeApiVersion::learn(listed, QStringLiteral("v1.3"));
    Fallbacks fallbacks;
    fallbacks.of.insert(listed, {fallbackNode.address()});
    NmosClient client;
    client.setFallbacks(&fallbacks);
    LogCapture log;

    QString error;
    bool activated = false;
    {
        // Its scope is the command. It needs a name, because a temporary would be destroyed at the
        // end of this line and the command would be over before the first request.
        const NmosClient::ListCache command(client);
        client.prefetchSenderLists(listed);
        NmosClient::SenderInfo sender;
        QVERIFY2(client.findSender(listed, NmosClient::Video, sender, {}, &error),
                 qPrintable(error));
        QVERIFY(client.findSenderSiblings(sender, &error));
        // The client does not rewrite the URL it found. The fetch below succeeds only because the
        // request goes to the fallback instead of the host named here.
        QVERIFY(sender.manifestHref.contains(listed));
        QString sdp;
        QVERIFY(client.fetchSenderSdp(sender, sdp));
        QCOMPARE(sdp.toUtf8(), fixture.sdp(sender.label));
        // Not verified here, since the result depends on the row; result and error are checked
        // after the command has ended.
        activated = client.activateSender(sender, &error);
        // The move must not be reported while the command runs, only when the block ends.
        QVERIFY(fallbacks.moved.isEmpty());
    }

    QCOMPARE(fallbacks.moved, QStringList {fallbackNode.address()});
    // One message for several requests shows that the fallback was searched for once and then
    // kept.
    QCOMPARE(log.messages(QtInfoMsg)
                 .filter(QStringLiteral("answered at %1").arg(fallbackNode.address()))
                 .size(),
             1);
    QCOMPARE(activated, controlsAtNodeHost);
    const QList<QByteArray> lines = fallbackNode.requestLines();
    // The activation is a single PATCH. With the controls at another host none may reach the
    // fallback, as that would send the command to an address the node did not name.
    QCOMPARE(std::count_if(lines.cbegin(), lines.cend(),
                           [](const QByteArray &line) { return line.startsWith("PATCH "); }),
             controlsAtNodeHost ? 1 : 0);
    // The error names the host from the controls, which shows that the client tried that address
    // and not the fallback.
    if (!controlsAtNodeHost)
        QCOMPARE(error, elsewhere + QStringLiteral(": Failed to fetch Sender SDP."));
}

QTEST_MAIN(tst_NmosClient)
#include "tst_nmosclient.moc"
