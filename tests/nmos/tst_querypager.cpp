/*
 * Runs QueryPager against a local HTTP server whose answers are set by each test, and checks how
 * the listing of senders is put together from pages. The pager announces pages through pageRead
 * while more are to come, and the last one alone through finished, so a reader must collect both.
 * The helper run() does that collecting the way a registry's state would, a later copy of a
 * resource replacing an earlier one. The tests cover a plain three-page walk, repeated resources,
 * servers without paging, malformed answers, and the bounds on page count and answer size.
 */
#include "nmos/querypager.h"

#include "httpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <QtTest>

namespace {

// The number is padded to twelve digits so that the id keeps the length of a UUID: n = 7 ends in
// 000000000007.
QJsonObject resource(int n)
{
    return {{"id", QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))},
            {"label", QStringLiteral("sender %1").arg(n)}};
}

// Numbering starts at 1, so resource n sits at index n - 1; pagedAnswer() relies on that offset.
QJsonArray resources(int count)
{
    QJsonArray list;
    for (int n = 1; n <= count; ++n)
        list.append(resource(n));
    return list;
}

// Pages /senders in creation order the way the AMWA examples do: resource n was created at
// "n:0"; "paging.since" is exclusive and each page holds at most "limit" resources.
HttpResponse pagedAnswer(const HttpRequest &request, const QJsonArray &all, int limit, quint16 port)
{
    // The request target is only a path and a query, which QUrl parses as a relative URL.
    const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
    // A cursor of "10:0" gives 10. The first request has no cursor, and the empty string then
    // converts to 0, which starts the walk at resource 1.
    const int since = query.queryItemValue("paging.since").section(':', 0, 0).toInt();
    QJsonArray page;
    // The cursor itself is left out: since = 10 with a limit of 10 yields resources 11 to 20, read
    // from indexes 10 to 19.
    for (int n = since + 1; n <= all.size() && page.size() < limit; ++n)
        page.append(all.at(n - 1));
    // With 25 resources and a limit of 10 the cursor goes 10, 20, 25. An empty page repeats the
    // cursor it was asked with, so the cursor never moves backwards.
    const int until = page.isEmpty() ? since : since + page.size();
    HttpResponse response = HttpResponse::json(QJsonDocument(page).toJson());
    response.addHeader("X-Paging-Limit", QByteArray::number(limit));
    response.addHeader("X-Paging-Since", QByteArray::number(since) + ":0");
    response.addHeader("X-Paging-Until", QByteArray::number(until) + ":0");
    // The next link is sent with the last page too, so its presence does not tell the client that
    // more resources follow.
    response.addHeader("Link",
                       "<http://127.0.0.1:" + QByteArray::number(port)
                           + "/x-nmos/query/v1.3/senders/?paging.since=" + QByteArray::number(until)
                           + ":0&paging.limit=" + QByteArray::number(limit) + ">; rel=\"next\"");
    return response;
}

} // namespace

class tst_QueryPager : public QObject
{
    Q_OBJECT

private slots:
    void threePagesEachResourceOnce();
    void pagesGivenOutAsRead_data();
    void pagesGivenOutAsRead();
    void serverWithoutPaging();
    void pagingNotImplemented();
    void hostile_data();
    void hostile();
    void boundsAndFailures();

private:
    // The finished listing with the resources of every page given out before it, each id
    // once as its last page had it; sizes gets how many each page and the finished listing
    // gave.
    QueryListing run(HttpServer::Handler handler, const QueryLimits &limits = QueryLimits(),
                     QList<HttpRequest> *requests = nullptr, QVector<int> *sizes = nullptr);
};

// The server, the manager and the pager live only for this call, and the event loop runs inside
// finished.wait(). Failures end the program through qFatal because QVERIFY returns without a value
// and cannot be used in a function that returns one.
QueryListing tst_QueryPager::run(HttpServer::Handler handler, const QueryLimits &limits,
                                 QList<HttpRequest> *requests, QVector<int> *sizes)
{
    // Requests are recorded before the handler runs, so a test sees refused requests in its list
    // as well.
    HttpServer server([&](const HttpRequest &request) {
        if (requests)
            requests->append(request);
        return handler(request);
    });
    if (!server.listen())
        qFatal("no listening port");
    QNetworkAccessManager manager;
    QueryPager pager(
        &manager, QUrl(QStringLiteral("http://127.0.0.1:%1/x-nmos/query/v1.3").arg(server.port())),
        QueryResourceType::Senders, limits);
    // Both spies have to exist before start(), or a signal sent early would go uncounted.
    QSignalSpy pages(&pager, &QueryPager::pageRead);
    QSignalSpy finished(&pager, &QueryPager::finished);
    pager.start();
    if (!finished.wait(10000))
        qFatal("listing did not finish");
    QueryListing listing = finished.first().first().value<QueryListing>();
    QVector<QueryListing> given;
    // A page announced while the listing goes on must not claim to be complete; only the finished
    // listing may do so.
    for (const QList<QVariant> &page : pages) {
        given.append(page.first().value<QueryListing>());
        if (given.last().complete)
            qFatal("a page given out as the whole list");
    }
    // The finished listing goes in last because it holds the last page, and the merge below
    // depends on reading order.
    given.append(listing);
    // As the registry's state takes them: a later page's resource in place of an earlier one.
    QVector<QJsonObject> all;
    // Maps an id to its place in the merged list. A repeated resource is overwritten where it
    // first stood, so resource 1 stays at the front even when the last page sends it again;
    // pagesGivenOutAsRead() reads it there with first().
    QHash<QString, int> indexById;
    for (const QueryListing &read : given) {
        // Sizes are taken before merging, so a resource repeated by a later page counts once for
        // each page that carried it.
        if (sizes)
            sizes->append(read.resources.size());
        for (const QJsonObject &resource : read.resources) {
            const QString id = resource.value("id").toString();
            if (indexById.contains(id)) {
                all[indexById.value(id)] = resource;
                continue;
            }
            indexById.insert(id, all.size());
            all.append(resource);
        }
    }
    // Only the resources are replaced. The ids, completeness and problem text remain as the pager
    // reported them, so the tests still check the pager's own account.
    listing.resources = all;
    return listing;
}

// Sets up its own server instead of using run(), because pagedAnswer() needs the port for its
// absolute links and run() does not hand the port to the handler.
void tst_QueryPager::threePagesEachResourceOnce()
{
    const QJsonArray all = resources(25);
    // The lambda takes this by reference. It is still 0 when the server is built and gets its
    // value after listen(), before the first request is made.
    quint16 port = 0;
    QList<HttpRequest> requests;
    QueryLimits limits;
    limits.pageLimit = 10;
    HttpServer server([&](const HttpRequest &request) {
        requests.append(request);
        return pagedAnswer(request, all, 10, port);
    });
    QVERIFY(server.listen());
    port = server.port();
    QNetworkAccessManager manager;
    QueryPager pager(&manager,
                     QUrl(QStringLiteral("http://127.0.0.1:%1/x-nmos/query/v1.3").arg(port)),
                     QueryResourceType::Senders, limits);
    QSignalSpy pages(&pager, &QueryPager::pageRead);
    QSignalSpy finished(&pager, &QueryPager::finished);
    pager.start();
    QVERIFY(finished.wait());
    const QueryListing listing = finished.first().first().value<QueryListing>();

    QVERIFY2(listing.complete, qPrintable(listing.problem));
    // Each page goes out as it is read; the finished listing holds the last one alone.
    QCOMPARE(pages.size(), 2);
    // The 25 resources come as 10, 10 and 5: the first two pages went out through pageRead, and
    // the 5 left are in the finished listing.
    QCOMPARE(listing.resources.size(), 5);
    QSet<QString> ids;
    for (const QList<QVariant> &page : pages) {
        for (const QJsonObject &sender : page.first().value<QueryListing>().resources)
            ids.insert(sender.value("id").toString());
    }
    for (const QJsonObject &sender : listing.resources)
        ids.insert(sender.value("id").toString());
    // The ids gathered from both signals number 25, so no resource was lost between pages. The
    // pager's own id set must equal them, although its resources hold only the last page.
    QCOMPARE(ids.size(), 25);
    QCOMPARE(listing.ids, ids);
    // The third page also carried a next link, but with 5 resources against a limit of 10 the
    // pager stopped there and sent no fourth request.
    QCOMPARE(requests.size(), 3);
    QVERIFY(requests.first().target.contains("paging.order=create"));
    // The last request asked from 20 and got 5 resources, which makes the final cursor 25.
    QCOMPARE(listing.pagingUntil, QByteArray("25:0"));
}

void tst_QueryPager::pagesGivenOutAsRead_data()
{
    // "pages" is what the server holds, "given" the number of resources handed out with each page,
    // "ids" the count of distinct ids, and "label" the final label of resource 1.
    QTest::addColumn<QVector<QJsonArray>>("pages");
    QTest::addColumn<QVector<int>>("given");
    QTest::addColumn<int>("ids");
    QTest::addColumn<QString>("label");

    QJsonObject renamed = resource(1);
    renamed.insert("label", "renamed");
    // Five resources with five different ids, so the counts 2, 2 and 1 add up to the id count.
    QTest::newRow("each once") << QVector<QJsonArray> {{resource(1), resource(2)},
                                                       {resource(3), resource(4)},
                                                       {resource(5)}}
                               << QVector<int> {2, 2, 1} << 5 << "sender 1";
    // A resource a later page repeats goes out again, as that page has it.
    QTest::newRow("last page changes an earlier one")
        << QVector<QJsonArray> {{resource(1), resource(2)}, {resource(3), resource(4)}, {renamed}}
        << QVector<int> {2, 2, 1} << 4 << "renamed";
    // Resource 1 comes back in the middle page, so five resources are handed out but only the ids
    // 1, 2, 3 and 5 are distinct.
    QTest::newRow("a later page changes an earlier one")
        << QVector<QJsonArray> {{resource(1), resource(2)}, {resource(3), renamed}, {resource(5)}}
        << QVector<int> {2, 2, 1} << 4 << "renamed";
    // One resource against the advertised limit of 2 is a short page, so the listing ends without
    // a pageRead signal.
    QTest::newRow("one page") << QVector<QJsonArray> {{resource(1)}} << QVector<int> {1} << 1
                              << "sender 1";
}

void tst_QueryPager::pagesGivenOutAsRead()
{
    QFETCH(QVector<QJsonArray>, pages);
    QFETCH(QVector<int>, given);
    QFETCH(int, ids);
    QFETCH(QString, label);
    QVector<int> sizes;
    const QueryListing listing = run(
        [&](const HttpRequest &request) {
            // The cursor serves directly as an index into the pages: none gives page 0, and "1:0"
            // gives page 1.
            const int page = QUrlQuery(QUrl(QString::fromLatin1(request.target)))
                                 .queryItemValue("paging.since")
                                 .section(':', 0, 0)
                                 .toInt();
            // value() returns an empty array for an index past the end, where at() would assert.
            HttpResponse response = HttpResponse::json(QJsonDocument(pages.value(page)).toJson());
            response.addHeader("X-Paging-Limit", "2");
            // This link is only a query, so it has to be resolved against the address of the
            // request; pagedAnswer() covers the absolute form.
            response.addHeader("Link",
                               "<?paging.since=" + QByteArray::number(page + 1)
                                   + ":0&paging.limit=2>; rel=\"next\"");
            return response;
        },
        QueryLimits(), nullptr, &sizes);
    QVERIFY2(listing.complete, qPrintable(listing.problem));
    QCOMPARE(sizes, given);
    QCOMPARE(listing.ids.size(), ids);
    // What was given out last of resource 1 is what the registry has now.
    QCOMPARE(listing.resources.first().value("label").toString(), label);
}

// Without paging headers or a link, the one answer counts as the whole list: 40 resources from a
// single request.
void tst_QueryPager::serverWithoutPaging()
{
    QList<HttpRequest> requests;
    const QueryListing listing = run(
        [](const HttpRequest &) {
            return HttpResponse::json(QJsonDocument(resources(40)).toJson());
        },
        QueryLimits(), &requests);
    QVERIFY(listing.complete);
    QCOMPARE(listing.resources.size(), 40);
    QCOMPARE(requests.size(), 1);
}

// The first request carries paging parameters and is refused with 501. The pager then asks again
// without them and takes that answer as the full list, which makes two requests.
void tst_QueryPager::pagingNotImplemented()
{
    QList<HttpRequest> requests;
    const QueryListing listing = run(
        [](const HttpRequest &request) {
            if (request.target.contains("paging"))
                return HttpResponse::json("{\"code\":501,\"error\":\"no paging\"}", 501);
            return HttpResponse::json(QJsonDocument(resources(3)).toJson());
        },
        QueryLimits(), &requests);
    QVERIFY(listing.complete);
    QCOMPARE(listing.resources.size(), 3);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.last().path(), QByteArray("/x-nmos/query/v1.3/senders"));
}

// Each row gives a body, an optional Link header, the number of resources that must survive, and a
// piece of the expected problem text.
void tst_QueryPager::hostile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("link");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("problem");

    const QByteArray two = QJsonDocument(resources(2)).toJson();
    QTest::newRow("error_object_not_array")
        << QByteArray("{\"id\":\"x\"}") << QByteArray() << 0 << "something other than a JSON array";
    QTest::newRow("error_not_json")
        << QByteArray("<html>") << QByteArray() << 0 << "something other than a JSON array";
    // Four of the five entries are unusable: a number, a string, an object with a numeric id and
    // one without an id. The fifth is kept, so one bad entry does not discard its page.
    QTest::newRow("error_entries_wrong_types")
        << QByteArray("[1, \"x\", {\"id\": 7}, {\"label\": \"no id\"}, "
                      "{\"id\": \"00000000-0000-4000-8000-000000000001\"}]")
        << QByteArray() << 1 << "entries without an object and a string id";
    // The link leads to the same cursor each time. However often the two resources arrive, run()
    // merges them by id, so 2 remain.
    QTest::newRow("error_endless_same_page")
        << two << QByteArray("<?paging.since=0:0>; rel=\"next\"") << 2 << "run in a circle";
    // The link leaves the registry's host. The two resources already read are kept, but the
    // listing is not complete.
    QTest::newRow("error_next_elsewhere")
        << two << QByteArray("<http://192.0.2.1/x-nmos/query/v1.3/senders>; rel=\"next\"") << 2
        << "not on the registry";
}

void tst_QueryPager::hostile()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, link);
    QFETCH(int, kept);
    QFETCH(QString, problem);
    const QueryListing listing = run([&](const HttpRequest &) {
        HttpResponse response = HttpResponse::json(body);
        // The limit equals the size of the two-resource body, which makes that a full page, so the
        // pager goes on to look at the next link.
        response.addHeader("X-Paging-Limit", "2");
        if (!link.isEmpty())
            response.addHeader("Link", link);
        return response;
    });
    QVERIFY(!listing.complete);
    QVERIFY2(listing.problem.contains(problem), qPrintable(listing.problem));
    QCOMPARE(listing.resources.size(), kept);
    // The HTTP exchange itself worked and only its content was wrong, so the listing is incomplete
    // without counting as a failed exchange.
    QVERIFY(!listing.exchangeFailed);
}

// The limits object is reused and changed from step to step, so the page bound of 4 also applies
// to the two size checks. The last request uses default limits.
void tst_QueryPager::boundsAndFailures()
{
    QueryLimits limits;
    limits.maxPages = 4;
    // Endless pages of new resources stop at the page bound, keeping what came.
    int served = 0;
    // Each answer holds one new resource and a new cursor, so neither the short-page end nor the
    // circle check applies and only the page bound can stop the walk. Four pages give resources 1
    // to 4.
    QueryListing listing = run(
        [&](const HttpRequest &) {
            HttpResponse response
                = HttpResponse::json(QJsonDocument(QJsonArray {resource(++served)}).toJson());
            response.addHeader("X-Paging-Limit", "1");
            response.addHeader(
                "Link", "<?paging.since=" + QByteArray::number(served) + ":0>; rel=\"next\"");
            return response;
        },
        limits);
    QVERIFY(!listing.complete);
    QCOMPARE(listing.resources.size(), 4);
    QVERIFY2(listing.problem.contains("stopped after 4 pages"), qPrintable(listing.problem));

    // A hundred resources with ids of 36 characters take more than 3600 bytes, well over this
    // bound.
    limits.maxPageBytes = 1000;
    listing = run(
        [](const HttpRequest &) {
            return HttpResponse::json(QJsonDocument(resources(100)).toJson());
        },
        limits);
    QVERIFY(!listing.complete);
    QVERIFY(listing.exchangeFailed);
    QCOMPARE(listing.failure.error, QNetworkReply::UnknownContentError);
    QCOMPARE(listing.problem, QStringLiteral("GET /senders failed: answer larger than 1000 bytes"));

    // An answer that never ends is refused while it is read, whatever its status says.
    limits.maxPageBytes = 1024 * 1024;
    listing = run(
        [](const HttpRequest &) {
            HttpResponse endless = HttpResponse::json(QByteArray(64 * 1024, ' '));
            endless.delivery = HttpResponse::Delivery::EndlessChunked;
            return endless;
        },
        limits);
    QVERIFY(listing.exchangeFailed);
    // The status line had already arrived as 200, and it is kept in the failure although the body
    // was refused.
    QCOMPARE(listing.failure.httpStatus, 200);
    QCOMPARE(listing.problem, QStringLiteral("GET /senders failed: answer larger than 1 MB"));

    listing = run([](const HttpRequest &) { return HttpResponse::json("{}", 503); });
    QVERIFY(listing.exchangeFailed);
    QCOMPARE(listing.failure.httpStatus, 503);
    QVERIFY2(listing.problem.contains("HTTP status 503"), qPrintable(listing.problem));
}

// No window is needed, so a QCoreApplication is enough. The moc file has to be included here
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_QueryPager)
#include "tst_querypager.moc"
