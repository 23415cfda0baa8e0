/*
 * Walks one resource list of a registry page by page. start() builds the first address, fetch()
 * requests it, onPage() judges the answer and has the body parsed on a thread pool, and onParsed()
 * adds the result to the listing and asks nextUrl() where to go on. Resources of pages before the
 * last go out through pageRead(), those of the last with finished(). Only one page is parsed at a
 * time, so pageUrl and pageAnswer need hold no more than that one.
 */
#include "nmos/querypager.h"

#include "nmos/resourcepage.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// RFC 8288 link values: <target>; rel="next", ...
QString linkTarget(const QByteArray &header, const QString &relation)
{
    // The first group is the target, the second all its parameters. With target A marked
    // rel="prev" and target B marked rel="next", asking for next gives B; a rel of several words,
    // such as "next last", matches on each of them.
    static const QRegularExpression link(
        QStringLiteral(R"re(<([^>]*)>\s*((?:;\s*[A-Za-z]+\s*=\s*(?:"[^"]*"|[^;,]*)\s*)*))re"));
    static const QRegularExpression rel(QStringLiteral(R"re(;\s*rel\s*=\s*"?([^";,]*)"?)re"));
    auto links = link.globalMatch(QString::fromLatin1(header));
    while (links.hasNext()) {
        const QRegularExpressionMatch match = links.next();
        const QStringList relations
            = rel.match(match.captured(2)).captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (relations.contains(relation))
            return match.captured(1);
    }
    return {};
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // A port left out counts as the scheme's own, so an https address without one equals the same
    // address with 443.
    return a.scheme() == b.scheme() && a.host() == b.host()
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

QueryPager::QueryPager(QNetworkAccessManager *manager, const QUrl &baseUrl, QueryResourceType type,
                       const QueryLimits &limits, const QByteArray &updatedSince, QObject *parent)
    : QObject(parent), manager(manager), baseUrl(baseUrl), limits(limits),
      updatedSince(updatedSince), parser(new QFutureWatcher<ResourcePage>(this))
{
    listing.type = type;
    connect(parser, &QFutureWatcherBase::finished, this, &QueryPager::onParsed);
}

void QueryPager::start()
{
    QUrl url = baseUrl;
    url.setPath(baseUrl.path() + queryResourcePath(listing.type));
    QUrlQuery query;
    // Without a starting point the whole list is walked in creation order, where an update does
    // not move a resource to another page; with one, only what changed since then is asked for.
    query.addQueryItem(QStringLiteral("paging.order"),
                       updatedSince.isEmpty() ? QStringLiteral("create")
                                              : QStringLiteral("update"));
    query.addQueryItem(QStringLiteral("paging.since"),
                       updatedSince.isEmpty() ? QStringLiteral("0:0")
                                              : QString::fromLatin1(updatedSince));
    query.addQueryItem(QStringLiteral("paging.limit"), QString::number(limits.pageLimit));
    url.setQuery(query);
    fetch(url);
}

void QueryPager::fetch(const QUrl &url)
{
    visited.insert(url.toString());
    ++pages;
    NmosReply *reply = NmosReply::getKeptAlive(manager, url, limits.maxPageBytes, this);
    reply->setTransferTimeout(limits.transferTimeoutMs, QStringLiteral("the registry"));
    connect(reply, &NmosReply::finished, this,
            [this, url](const NmosReply::Result &result) { onPage(url, result); });
}

void QueryPager::onPage(const QUrl &url, const NmosReply::Result &result)
{
    const QString path = queryResourcePath(listing.type);
    // "A 501 MUST be returned where pagination is attempted against a Query API which does
    // not implement it" ("APIs - Query Parameters", Pagination).
    if (result.httpStatus == 501 && paged && pages == 1) {
        // Makes nextUrl() end the walk after the unpaged answer. The retry also raises pages to 2,
        // so a second 501 is taken as a failure.
        paged = false;
        QUrl plain = url;
        plain.setQuery(QString());
        fetch(plain);
        return;
    }
    if (!result.ok() || result.httpStatus / 100 != 2) {
        listing.exchangeFailed = true;
        listing.failure = result;
        // An answer cut off at its size limit came with a status of 200: the cause is the
        // error, not the status.
        QString why = result.errorText;
        if (result.httpStatus >= 400 && result.error != QNetworkReply::TimeoutError)
            why = QStringLiteral("HTTP status %1").arg(result.httpStatus);
        else if (!why.isEmpty())
            why[0] = why.at(0).toLower();
        finish(false, QStringLiteral("GET %1 failed: %2").arg(path, why));
        return;
    }

    // One page at a time: the next one's address depends on this one's size.
    pageUrl = url;
    pageAnswer = result;
    parser->setFuture(QtConcurrent::run(&readResourcePage, result.body, listing.type));
}

void QueryPager::onParsed()
{
    const QUrl url = pageUrl;
    const NmosReply::Result result = pageAnswer;
    pageAnswer = {};
    const QString path = queryResourcePath(listing.type);
    const ResourcePage page = parser->result();
    if (!page.isArray) {
        finish(false,
               QStringLiteral("GET %1 answered with something other than a JSON array").arg(path));
        return;
    }
    // A resource a later page repeats comes out again, as that page has it.
    listing.resources = page.resources;
    for (int i = 0; i < page.ids.size(); ++i) {
        const QString &id = page.ids.at(i);
        if (listing.ids.contains(id))
            continue;
        if (listing.ids.size() >= limits.maxResources) {
            // Relies on ids and resources running in step. With room for 10 more and a page of 100
            // new ones, the limit is met at i = 10 and resources 0 to 9 are kept.
            listing.resources.resize(i);
            finish(false,
                   QStringLiteral("GET %1 stopped at %2 resources")
                       .arg(path)
                       .arg(limits.maxResources));
            return;
        }
        listing.ids.insert(id);
    }
    // Only the first problem is kept. The walk goes on, but its end is then reported as
    // incomplete, so that an entry left out here is not taken for one the registry no longer has.
    if (page.unreadable && problem.isEmpty())
        problem = QStringLiteral("GET %1: entries without an object and a string id were "
                                 "left out")
                      .arg(path);
    const QByteArray until = result.header("X-Paging-Until");
    if (!until.isEmpty())
        listing.pagingUntil = until;

    const QUrl next = nextUrl(url, result, page.size, &problem);
    if (next.isEmpty()) {
        finish(problem.isEmpty(), problem);
        return;
    }
    // Such as a full page that ends at the very point it was asked from: without this it would be
    // fetched again until maxPages.
    if (visited.contains(next.toString())) {
        finish(false, QStringLiteral("GET %1: the registry's pages run in a circle").arg(path));
        return;
    }
    if (pages >= limits.maxPages) {
        finish(false,
               QStringLiteral("GET %1 stopped after %2 pages").arg(path).arg(limits.maxPages));
        return;
    }
    // Requested before this page is handed out, so that the receivers' work does not delay the
    // request. Emptying listing.resources below keeps finish() from delivering the same resources
    // again.
    fetch(next);
    if (!listing.resources.isEmpty()) {
        QueryListing read;
        read.type = listing.type;
        read.resources = std::exchange(listing.resources, {});
        emit pageRead(read);
    }
}

QUrl QueryPager::nextUrl(const QUrl &url, const NmosReply::Result &result, int pageSize,
                         QString *problem) const
{
    // "Query API clients MUST detect whether pagination is being used by examining the HTTP
    // response headers for X-Paging-Limit".
    const QByteArray limitHeader = result.header("X-Paging-Limit");
    if (!paged || limitHeader.isEmpty())
        return {};
    bool isNumber = false;
    // The limit the registry states counts, not the one asked for, as it may apply a smaller one:
    // asked for 1000 and held to 100, a page of 100 may have a successor, while one of 40 is the
    // last.
    const int limit = limitHeader.trimmed().toInt(&isNumber);
    // A short or empty page is the last one.
    if (!isNumber || limit <= 0 || pageSize < limit || pageSize == 0)
        return {};

    const QString target = linkTarget(result.header("Link"), QStringLiteral("next"));
    if (!target.isEmpty()) {
        const QUrl next = url.resolved(QUrl(target, QUrl::StrictMode));
        // The registry may only lead to its own pages.
        if (sameOrigin(next, baseUrl))
            return next;
        if (problem->isEmpty())
            *problem = QStringLiteral("GET %1: the next page is not on the registry (%2)")
                           .arg(queryResourcePath(listing.type), next.toString());
        return {};
    }
    const QByteArray until = result.header("X-Paging-Until");
    if (until.isEmpty())
        return {};
    // Without a next link, the following page starts where this one ended. The old since is
    // removed first, or the address would carry two.
    QUrl next = url;
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("paging.since"));
    query.addQueryItem(QStringLiteral("paging.since"), QString::fromLatin1(until));
    next.setQuery(query);
    return next;
}

void QueryPager::finish(bool complete, const QString &why)
{
    // The pager does not delete itself; that is for its owner. The ids cover all pages read, the
    // resources only what pageRead() has not given out.
    listing.complete = complete;
    listing.problem = why;
    emit finished(listing);
}
