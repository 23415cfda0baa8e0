/*
 * Checks NmosReply, one HTTP exchange that reports a single result, against fake nodes on this
 * machine. Most tests script a FakeNode's answers, start a request, set any timeouts while nothing
 * has run yet, and let resultOf() spin an event loop until the result is in. They then compare the
 * error, status and body with what is expected, and sometimes the requests the node recorded. The
 * reply deletes itself once it has finished, so whatever a test wants to know about it is taken
 * from the result, from signal spies or inside a slot.
 */
#include "nmos/nmosreply.h"

#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/freeport.h"
#include "support/unreachableport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

namespace {

// Runs an event loop until the reply has finished; returns its one result.
NmosReply::Result resultOf(NmosReply *reply)
{
    // The result is kept in a local because the reply is gone once finished() has been delivered.
    // This works only if finished() comes from the event loop: emitted before the connect below,
    // it would be missed and exec() would not return.
    NmosReply::Result result;
    QEventLoop loop;
    // The loop is the connection's context, so the lambda with its references to these locals is
    // disconnected when the loop goes out of scope.
    QObject::connect(reply, &NmosReply::finished, &loop, [&](const NmosReply::Result &finished) {
        result = finished;
        loop.quit();
    });
    loop.exec();
    return result;
}

} // namespace

// Qt Test runs the private slots as tests. A slot with the suffix _data runs before its namesake
// and fills a table, and the test then runs once for each row.
class tst_NmosReply : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void redirects_data();
    void redirects();
    void jsonBodyAsSent_data();
    void jsonBodyAsSent();
    void finishesOnceFromTheEventLoop();
    void freedAsItFinishes();
    void deletedReplyAbortsWithoutFinished();
    void sizeLimit_data();
    void sizeLimit();
    void tooLargeText_data();
    void tooLargeText();
    void silentPeerTimesOut_data();
    void silentPeerTimesOut();
    void connectTimeout();
    void connectTimeoutOnlyBeforeConnection();
    void slowOnce();

private:
    // Shared by the tests, so connections and leftovers of one exchange could reach the next. The
    // tests that look for leftover network replies search this object's children. The connect
    // timeout tests pass no manager instead.
    QNetworkAccessManager manager;
};

void tst_NmosReply::answers_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<int>("expectedError");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");

    QTest::newRow("ok_200") << HttpResponse::json("[1]") << int(QNetworkReply::NoError) << 200
                            << QByteArray("[1]");
    QTest::newRow("ok_empty_204") << HttpResponse::text("", 204) << int(QNetworkReply::NoError)
                                  << 204 << QByteArray();
    // The target is on another port than the node, so the redirect itself is the answer. It counts
    // as a success, with its own status and body.
    HttpResponse moved = HttpResponse::text("moved", 301);
    moved.addHeader("Location", "http://127.0.0.1:1/elsewhere");
    QTest::newRow("redirect_not_followed")
        << moved << int(QNetworkReply::NoError) << 301 << QByteArray("moved");
    // An error status keeps its body: an IS-05 error document tells why.
    QTest::newRow("error_404_keeps_body")
        << HttpResponse::json(R"({"code":404})", 404) << int(QNetworkReply::ContentNotFoundError)
        << 404 << QByteArray(R"({"code":404})");
    // The status line arrives before the connection breaks, so the result has both status 200 and
    // an error.
    HttpResponse cut = HttpResponse::json("[1,2,3,4,5,6,7,8]");
    cut.delivery = HttpResponse::Delivery::CloseMidReply;
    QTest::newRow("error_closed_mid_reply")
        << cut << int(QNetworkReply::RemoteHostClosedError) << 200 << QByteArray();
}

void tst_NmosReply::answers()
{
    QFETCH(HttpResponse, response);
    QFETCH(int, expectedError);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);

    // On a connection of its own and through the manager's kept-alive ones alike.
    for (const auto get : {&NmosReply::get, &NmosReply::getKeptAlive}) {
        // A new node for each way of getting, so that requests().first() below is the request of
        // this way and not of the one before.
        FakeNode node;
        node.respond("GET", "/r", response);
        // A call through a function pointer has no default arguments, so the last one, left out
        // elsewhere, is spelled out here.
        const NmosReply::Result result
            = resultOf(get(&manager, QUrl(node.url("/r")), NmosReply::documentLimit, nullptr));
        QCOMPARE(int(result.error), expectedError);
        // ok() follows the error, not the status class: the 301 row is ok, the 404 row is not. An
        // error text is present exactly when ok() is false.
        QCOMPARE(result.ok(), expectedError == QNetworkReply::NoError);
        QCOMPARE(result.errorText.isEmpty(), result.ok());
        // Whatever failed here, the node did it, not a limit of the reply's own.
        QVERIFY(!result.cutShort);
        QCOMPARE(result.httpStatus, expectedStatus);
        // What arrived of a broken-off body is left open, so the empty body in that row is only a
        // filler.
        if (expectedError != QNetworkReply::RemoteHostClosedError)
            QCOMPARE(result.body, expectedBody);
        // Left to itself, Qt asks for compressed answers and unpacks them. With identity the bytes
        // received are the bytes of the body, which is also what a size limit counts.
        QCOMPARE(node.requests().first().header("Accept-Encoding"), QByteArray("identity"));
    }
}

void tst_NmosReply::redirects_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<int>("status"); // of every redirect
    QTest::addColumn<int>("hops"); // redirects before the final answer
    QTest::addColumn<QString>("location"); // same, relative, other_port, other_scheme
    QTest::addColumn<HttpResponse>("final");
    QTest::addColumn<int>("delayMs"); // of every answer
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<int>("expectedError");
    // Each followed redirect costs one request on top of the first, so one hop gives 2. The value
    // -1 leaves the count unchecked.
    QTest::addColumn<int>("expectedRequests");

    const HttpResponse done = HttpResponse::json("[1]");
    const int ok = QNetworkReply::NoError;
    for (int status : {301, 307, 308})
        QTest::addRow("get_%d_same_origin", status)
            << QByteArray("GET") << status << 1 << "same" << done << 0 << 200 << ok << 2;
    QTest::newRow("get_relative_location")
        << QByteArray("GET") << 301 << 1 << "relative" << done << 0 << 200 << ok << 2;
    // The most that is followed: /h0, /h1 and /h2 redirect and /h3 answers, which makes 4
    // requests.
    QTest::newRow("get_three_hops")
        << QByteArray("GET") << 301 << 3 << "same" << done << 0 << 200 << ok << 4;
    // One redirect too many: the three from /h0, /h1 and /h2 are followed, and the 301 of /h3
    // becomes the answer. That is 4 requests again, and /h4 is not asked for.
    QTest::newRow("refused_four_hops")
        << QByteArray("GET") << 301 << 4 << "same" << done << 0 << 301 << ok << 4;
    // A redirect that is refused is no error: the result is ok and carries the redirect's own
    // status, after a single request.
    QTest::newRow("refused_302") << QByteArray("GET") << 302 << 1 << "same" << done << 0 << 302
                                 << ok << 1;
    QTest::newRow("refused_303") << QByteArray("GET") << 303 << 1 << "same" << done << 0 << 303
                                 << ok << 1;
    QTest::newRow("refused_other_port")
        << QByteArray("GET") << 301 << 1 << "other_port" << done << 0 << 301 << ok << 1;
    QTest::newRow("refused_other_scheme")
        << QByteArray("GET") << 301 << 1 << "other_scheme" << done << 0 << 301 << ok << 1;
    QTest::newRow("refused_patch")
        << QByteArray("PATCH") << 301 << 1 << "same" << done << 0 << 301 << ok << 1;
    // A 308 asks for the same method and body to be sent again, yet a POST is still not repeated.
    QTest::newRow("refused_post_308")
        << QByteArray("POST") << 308 << 1 << "same" << done << 0 << 308 << ok << 1;
    // The limits hold for the exchange as a whole, not afresh at each hop.
    QTest::newRow("error_size_limit_after_hop")
        << QByteArray("GET") << 301 << 1 << "same"
        << HttpResponse::json("[" + QByteArray(2 * 1024 * 1024, ' ') + "]") << 0 << 200
        << int(QNetworkReply::UnknownContentError) << 2;
    // Answers are due after 300, 600, 900 and 1200 ms, and redirects() sets a timeout of 750 ms.
    // No single hop takes that long, so a timer started anew at each hop would let the exchange
    // succeed. The status of 0 is not compared.
    QTest::newRow("error_timeout_across_hops")
        << QByteArray("GET") << 301 << 3 << "same" << done << 300 << 0
        << int(QNetworkReply::TimeoutError) << -1;
}

// A GET follows 301, 307 and 308 within its origin, at most three times, within its limits;
// any other redirect, and any of a PATCH or POST, is the answer.
void tst_NmosReply::redirects()
{
    QFETCH(QByteArray, verb);
    QFETCH(int, status);
    QFETCH(int, hops);
    QFETCH(QString, location);
    QFETCH(HttpResponse, final);
    QFETCH(int, delayMs);
    QFETCH(int, expectedStatus);
    QFETCH(int, expectedError);
    QFETCH(int, expectedRequests);

    const QList<decltype(&NmosReply::get)> gets {&NmosReply::get, &NmosReply::getKeptAlive};
    // Only GET comes in two ways, so PATCH and POST run once.
    for (int way = 0; way < (verb == "GET" ? 2 : 1); ++way) {
        FakeNode node;
        FakeNode other;
        // The other node has a good answer ready at the redirect's target, so a redirect wrongly
        // followed there would be served and show up in its requests.
        other.respond(verb, "/h1", final);
        // Builds the chain /h0 to /h1 and so on, up to /h followed by the number of hops, which
        // gets the final answer below. With hops at 3 the redirects sit at /h0, /h1 and /h2.
        for (int hop = 0; hop < hops; ++hop) {
            const QByteArray next = "/h" + QByteArray::number(hop + 1);
            // The absolute URL on the same node stands for "same"; the branches below replace it
            // with a bare path, the other node's URL or the same URL under https.
            QByteArray target = node.url(next).toUtf8();
            if (location == QLatin1String("relative"))
                target = next;
            else if (location == QLatin1String("other_port"))
                target = other.url(next).toUtf8();
            else if (location == QLatin1String("other_scheme"))
                target.replace("http://", "https://");
            HttpResponse moved = HttpResponse::text("moved", status);
            moved.addHeader("Location", target);
            moved.delayMs = delayMs;
            node.respond(verb, "/h" + QByteArray::number(hop), moved);
        }
        // The last answer is delayed like the redirects, on a copy, so that the fetched one stays
        // as the row gave it.
        HttpResponse last = final;
        last.delayMs = delayMs;
        node.respond(verb, "/h" + QByteArray::number(hops), last);

        const QUrl url(node.url("/h0"));
        NmosReply *reply = nullptr;
        if (verb == "GET")
            reply = gets.at(way)(&manager, url, NmosReply::documentLimit, nullptr);
        else if (verb == "POST")
            reply = NmosReply::post(&manager, url, "{}", NmosReply::documentLimit);
        else
            reply = NmosReply::patch(&manager, url, "{}", NmosReply::documentLimit);
        // Two and a half delays: 300 ms gives 600 + 150 = 750 ms, midway between the second and
        // the third answer, which leaves 150 ms of slack on both sides.
        if (delayMs > 0)
            reply->setTransferTimeout(2 * delayMs + delayMs / 2, QStringLiteral("the node"));
        const NmosReply::Result result = resultOf(reply);
        QCOMPARE(int(result.error), expectedError);
        // The status is compared for the oversized answer too: it keeps its 200 although the
        // exchange failed on size.
        if (expectedError != QNetworkReply::TimeoutError)
            QCOMPARE(result.httpStatus, expectedStatus);
        if (expectedStatus == 200 && expectedError == QNetworkReply::NoError)
            QCOMPARE(result.body, QByteArray("[1]"));
        // On a timeout the number of hops reached depends on timing, so that row does not fix it.
        if (expectedRequests >= 0)
            QCOMPARE(node.requests().size(), expectedRequests);
        QCOMPARE(other.requests().size(), 0);
    }
}

void tst_NmosReply::jsonBodyAsSent_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("patch") << QByteArray("PATCH");
    QTest::newRow("post") << QByteArray("POST");
}

// Sends a JSON body and checks both directions: the node must get the bytes, method and content
// type as given, and the caller the answer's bytes and headers.
void tst_NmosReply::jsonBodyAsSent()
{
    QFETCH(QByteArray, verb);
    FakeNode node;
    HttpResponse answer = HttpResponse::json(R"({"ok":true})", 200);
    answer.addHeader("X-Paging-Limit", "10");
    node.respond(verb, "/staged", answer);
    const QUrl url(node.url("/staged"));
    NmosReply *reply = verb == "POST"
        ? NmosReply::post(&manager, url, R"({"a":1})", NmosReply::documentLimit)
        : NmosReply::patch(&manager, url, R"({"a":1})", NmosReply::documentLimit);
    const NmosReply::Result result = resultOf(reply);
    QVERIFY(result.ok());
    QCOMPARE(result.httpStatus, 200);
    QCOMPARE(result.body, QByteArray(R"({"ok":true})"));
    // Header names are looked up without regard to case, and an absent header gives an empty
    // value.
    QCOMPARE(result.header("x-paging-limit"), QByteArray("10"));
    QCOMPARE(result.header("X-Absent"), QByteArray());
    const HttpRequest &request = node.requests().first();
    QCOMPARE(request.method, verb);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.body, QByteArray(R"({"a":1})"));
}

// Even a request that fails at once (nothing listens) reports only from the event loop, so a
// caller always connects in time.
void tst_NmosReply::finishesOnceFromTheEventLoop()
{
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/x").arg(unusedLoopbackPort()));
    NmosReply *reply = NmosReply::get(&manager, nowhere, NmosReply::documentLimit);
    // Both spies are attached before the event loop runs, so they see everything the reply emits.
    // The check that follows proves that get() itself has emitted nothing.
    QSignalSpy finished(reply, &NmosReply::finished);
    QSignalSpy destroyed(reply, &QObject::destroyed);
    QVERIFY(finished.isEmpty());
    // Waits for the reply's destruction rather than for finished(): after it no further signal can
    // come, so a count of 1 means exactly once.
    QTRY_COMPARE(destroyed.size(), 1);
    QCOMPARE(finished.size(), 1);
    // The spy holds its own copy of the signal's argument, which can still be read after the reply
    // is gone.
    const auto result = finished.first().first().value<NmosReply::Result>();
    QCOMPARE(result.error, QNetworkReply::ConnectionRefusedError);
    // No answer came, so there is no status to report and it stays 0.
    QCOMPARE(result.httpStatus, 0);
}

// No deferred deletion: inside a wait that never returns to an outer loop, the reply and the
// network layer's reply are gone as soon as the result is out.
void tst_NmosReply::freedAsItFinishes()
{
    FakeNode node;
    node.respondJson("GET", "/r", "[1]");
    for (int i = 0; i < 3; ++i) {
        // A QPointer turns null when its object is destroyed, which shows that the reply is
        // already deleted when resultOf() returns.
        QPointer<NmosReply> reply
            = NmosReply::get(&manager, QUrl(node.url("/r")), NmosReply::documentLimit);
        QVERIFY(resultOf(reply).ok());
        QVERIFY(reply.isNull());
        // A network reply is a child of the manager that made it, so one not yet freed would be
        // found here.
        QVERIFY(manager.findChildren<QNetworkReply *>().isEmpty());
    }
}

// Deleting a reply is how a caller gives up on it: the exchange ends, nothing is reported, and the
// manager stays usable.
void tst_NmosReply::deletedReplyAbortsWithoutFinished()
{
    FakeNode node;
    HttpResponse slow = HttpResponse::json("[1]");
    slow.delayMs = 200;
    node.respond("GET", "/slow", slow);
    node.respondJson("GET", "/fast", "[2]");

    NmosReply *reply = NmosReply::get(&manager, QUrl(node.url("/slow")), NmosReply::documentLimit);
    QSignalSpy finished(reply, &NmosReply::finished);
    // Waits until the node has the request, so that the delete hits an exchange under way and not
    // one still to be sent. The answer's delay of 200 ms leaves time for it.
    QTRY_COMPARE(node.requests().size(), 1);
    delete reply;
    QVERIFY(manager.findChildren<QNetworkReply *>().isEmpty());
    // A later exchange on the same manager is not disturbed.
    QCOMPARE(
        resultOf(NmosReply::get(&manager, QUrl(node.url("/fast")), NmosReply::documentLimit)).body,
        QByteArray("[2]"));
    // Checked last, after another exchange has run the event loop, so a signal emitted during the
    // delete or later would have been counted.
    QVERIFY(finished.isEmpty());
}

void tst_NmosReply::sizeLimit_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("expectOk");

    const QByteArray kilobyte(1024, 'x');
    QTest::newRow("ok_exactly_at_limit") << HttpResponse::text(kilobyte) << qint64(1024) << true;
    QTest::newRow("error_declared_length_over_limit")
        << HttpResponse::text(kilobyte + 'x') << qint64(1024) << false;
    // The size limit wins over the status: the test expects the too-large error here, not the one
    // a 500 would give.
    QTest::newRow("error_status_with_body_over_limit")
        << HttpResponse::text(kilobyte + 'x', 500) << qint64(1024) << false;
    // The 40 bytes come in small portions, so the limit of 16 is passed partway through the
    // answer.
    HttpResponse trickle = HttpResponse::text(QByteArray(40, 'x'));
    trickle.delivery = HttpResponse::Delivery::Trickle;
    trickle.trickleIntervalMs = 1;
    QTest::newRow("error_trickled_over_limit") << trickle << qint64(16) << false;
    // A chunked answer declares no length, so only counting what arrives can stop this one, at the
    // 32 MB of listLimit.
    HttpResponse endless = HttpResponse::json(QByteArray(60000, ' '));
    endless.delivery = HttpResponse::Delivery::EndlessChunked;
    QTest::newRow("error_endless_chunked_list") << endless << NmosReply::listLimit << false;
}

// Past its limit an answer is cut off while it arrives, long before the transfer timeout.
void tst_NmosReply::sizeLimit()
{
    QFETCH(HttpResponse, response);
    QFETCH(qint64, limit);
    QFETCH(bool, expectOk);

    FakeNode node;
    node.respond("GET", "/big", response);
    NmosReply *reply = NmosReply::get(&manager, QUrl(node.url("/big")), limit);
    const NmosReply::Result result = resultOf(reply);
    QCOMPARE(result.ok(), expectOk);
    // cutShort tells a limit of the reply's own from a failure at the node, which answers()
    // expects to leave it false.
    QCOMPARE(result.cutShort, !expectOk);
    if (expectOk) {
        // The limit is inclusive: 1024 bytes pass a limit of 1024, and 1025 do not.
        QCOMPARE(result.body.size(), limit);
    } else {
        QCOMPARE(result.error, QNetworkReply::UnknownContentError);
        QCOMPARE(result.errorText, NmosReply::tooLargeText(limit));
        // The part received before the cut is dropped, so a caller cannot take it for a whole
        // answer.
        QVERIFY(result.body.isEmpty());
    }
}

void tst_NmosReply::tooLargeText_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("list") << NmosReply::listLimit << "Answer larger than 32 MB";
    QTest::newRow("document") << NmosReply::documentLimit << "Answer larger than 1 MB";
    QTest::newRow("sdp") << NmosReply::sdpLimit << "Answer larger than 256 KB";
    // 1000 is not a whole number of KB, so it is given in bytes and not rounded.
    QTest::newRow("odd") << qint64(1000) << "Answer larger than 1000 bytes";
}

void tst_NmosReply::tooLargeText()
{
    QFETCH(qint64, limit);
    QFETCH(QString, expected);
    QCOMPARE(NmosReply::tooLargeText(limit), expected);
}

void tst_NmosReply::silentPeerTimesOut_data()
{
    QTest::addColumn<int>("timeoutMs"); // 0: the default
    QTest::addColumn<QString>("expected");
    // With 0 the test sets no timeout, so this row shows the default time and peer name, and takes
    // about 5 seconds to run.
    QTest::newRow("node") << 0 << QStringLiteral("No answer from the node within 5 seconds");
    QTest::newRow("registry_own_timeout")
        << 300 << QStringLiteral("No answer from the registry within 300 ms");
}

void tst_NmosReply::silentPeerTimesOut()
{
    QFETCH(int, timeoutMs);
    QFETCH(QString, expected);
    FakeNode node;
    HttpResponse silence;
    silence.delivery = HttpResponse::Delivery::NeverAnswer;
    node.respond("GET", "/silent", silence);
    NmosReply *reply
        = NmosReply::get(&manager, QUrl(node.url("/silent")), NmosReply::documentLimit);
    // The second argument only names the peer in the error text.
    if (timeoutMs)
        reply->setTransferTimeout(timeoutMs, QStringLiteral("the registry"));
    const NmosReply::Result result = resultOf(reply);
    QCOMPARE(result.error, QNetworkReply::TimeoutError);
    QCOMPARE(result.errorText, expected);
    QVERIFY(result.cutShort);
}

// Where nothing accepts the connection the exchange fails at the connect timeout, long before
// the transfer timeout, and says the address is unreachable.
void tst_NmosReply::connectTimeout()
{
    UnreachablePort far;
    NmosReply *reply
        = NmosReply::get(nullptr, QUrl(QStringLiteral("http://127.0.0.1:%1/self").arg(far.port)),
                         NmosReply::documentLimit);
    reply->setConnectTimeout(300);
    QElapsedTimer clock;
    clock.start();
    const NmosReply::Result result = resultOf(reply);
    QVERIFY(clock.elapsed() < NmosClient::transferTimeoutMs);
    // Both timeouts give the same error code; the text and the unreachable flag tell them apart.
    QCOMPARE(result.error, QNetworkReply::TimeoutError);
    QCOMPARE(result.errorText, QStringLiteral("No connection to the node within 300 ms"));
    QVERIFY(result.unreachable);
}

// A node that accepted the connection has the transfer timeout to answer.
void tst_NmosReply::connectTimeoutOnlyBeforeConnection()
{
    FakeNode node;
    HttpResponse late = HttpResponse::json("{}");
    // The answer comes after 500 ms, past the connect timeout of 200 ms but well within the
    // transfer timeout. It would be lost if the connect timeout kept running once the connection
    // stands.
    late.delayMs = 500;
    node.respond("GET", "/late", late);
    NmosReply *reply = NmosReply::get(nullptr, QUrl(node.url("/late")), NmosReply::documentLimit);
    reply->setConnectTimeout(200);
    const NmosReply::Result result = resultOf(reply);
    QVERIFY2(result.ok(), qPrintable(result.errorText));
    QVERIFY(!result.unreachable);
}

// slow() is a notice, not a failure: an answer after 300 ms with a threshold of 50 ms emits it
// once and still succeeds, while a prompt answer emits nothing.
void tst_NmosReply::slowOnce()
{
    FakeNode node;
    HttpResponse late = HttpResponse::json("{}");
    late.delayMs = 300;
    node.respond("GET", "/late", late);
    node.respondJson("GET", "/prompt", "{}");

    NmosReply *slowReply
        = NmosReply::get(&manager, QUrl(node.url("/late")), NmosReply::documentLimit);
    slowReply->setSlowAfter(50);
    QSignalSpy slow(slowReply, &NmosReply::slow);
    bool slowAtEnd = false;
    // isSlow() has to be read while finished() is being delivered, since the reply no longer
    // exists when resultOf() returns.
    connect(slowReply, &NmosReply::finished, this, [&] { slowAtEnd = slowReply->isSlow(); });
    QVERIFY(resultOf(slowReply).ok());
    QCOMPARE(slow.size(), 1);
    QVERIFY(slowAtEnd);

    NmosReply *prompt
        = NmosReply::get(&manager, QUrl(node.url("/prompt")), NmosReply::documentLimit);
    prompt->setSlowAfter(5000);
    QSignalSpy promptSlow(prompt, &NmosReply::slow);
    QVERIFY(resultOf(prompt).ok());
    QVERIFY(promptSlow.isEmpty());
}

// Supplies main() with the application object that event loops and networking need. The moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_NmosReply)
#include "tst_nmosreply.moc"
