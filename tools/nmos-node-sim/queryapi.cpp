/*
 * Answers the registry's Query API from the stored resources. handle() picks the reply by path:
 * the root listing, subscriptions (passed on to their own handler), one resource by id, or a
 * collection through list(). list() cuts a page out of an index ordered by time stamp and
 * describes its bounds in headers, from which a client reaches the neighbouring pages.
 */
#include "queryapi.h"

#include "apiresponse.h"
#include "querysubscriptions.h"
#include "registrystore.h"

#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace {

// Empty for an unknown name, which handle() answers with 404. "nodes" maps to Self, which here is
// a collection like the others.
std::optional<ResourceKind> kindOf(const QString &collection)
{
    static const QHash<QString, ResourceKind> kinds {
        {QStringLiteral("nodes"), ResourceKind::Self},
        {QStringLiteral("devices"), ResourceKind::Device},
        {QStringLiteral("sources"), ResourceKind::Source},
        {QStringLiteral("flows"), ResourceKind::Flow},
        {QStringLiteral("senders"), ResourceKind::Sender},
        {QStringLiteral("receivers"), ResourceKind::Receiver}};
    const auto found = kinds.constFind(collection);
    if (found == kinds.constEnd())
        return std::nullopt;
    return *found;
}

QByteArray pageLink(const QString &origin, const QString &collection, const char *bound,
                    qint64 stamp, int limit, const QString &order)
{
    return QStringLiteral("<%1/x-nmos/query/v1.3/%2/?paging.order=%3&paging.%4=%5&paging.limit=%6>")
        .arg(origin, collection, order, QLatin1String(bound), RegistryStore::timestampText(stamp))
        .arg(limit)
        .toLatin1();
}

} // namespace

// pageLimit is both the page size when a client asks for none and the most it can get.
QueryApi::QueryApi(const RegistryStore &store, QuerySubscriptions &subscriptions, int pageLimit)
    : store(store), subscriptions(subscriptions), pageLimit(pageLimit)
{
}

HttpResponse QueryApi::handle(const HttpRequest &request, const QStringList &segments,
                              const QString &hostAndPort) const
{
    const QString origin = QStringLiteral("http://") + hostAndPort;
    if (segments.isEmpty()) {
        if (request.method != "GET" && request.method != "HEAD")
            return ApiResponse::methodNotAllowed("GET, HEAD, OPTIONS");
        return ApiResponse::json(QJsonArray {"subscriptions/", "flows/", "sources/", "nodes/",
                                             "devices/", "senders/", "receivers/"});
    }
    if (segments.first() == QLatin1String("subscriptions"))
        return subscriptions.handle(request, segments.mid(1),
                                    hostAndPort.startsWith(QLatin1Char('['))
                                        ? hostAndPort.section(QLatin1Char(']'), 0, 0)
                                            + QLatin1Char(']')
                                        : hostAndPort.section(QLatin1Char(':'), 0, 0));
    const std::optional<ResourceKind> kind = kindOf(segments.first());
    if (!kind || segments.size() > 2)
        return ApiResponse::error(404, QStringLiteral("Not found"));
    if (request.method != "GET" && request.method != "HEAD")
        return ApiResponse::methodNotAllowed("GET, HEAD, OPTIONS");
    if (segments.size() == 1)
        return list(request, segments.first(), origin);
    // The stored text is sent as it is, without parsing or writing JSON.
    const auto entry = store.entries(*kind).constFind(segments.at(1));
    if (entry == store.entries(*kind).constEnd())
        return ApiResponse::error(404, QStringLiteral("No such resource"), segments.at(1));
    return HttpResponse::json(entry->text);
}

HttpResponse QueryApi::list(const HttpRequest &request, const QString &collection,
                            const QString &origin) const
{
    // Dereferenced unchecked: handle() has already turned away unknown collections.
    const ResourceKind kind = *kindOf(collection);
    const QUrlQuery query(QUrl(QString::fromLatin1(request.target)));
    const QString order = query.hasQueryItem(QStringLiteral("paging.order"))
        ? query.queryItemValue(QStringLiteral("paging.order"))
        : QStringLiteral("update");
    if (order != QLatin1String("update") && order != QLatin1String("create"))
        return ApiResponse::error(400, QStringLiteral("paging.order is create or update"));
    int limit = pageLimit;
    if (query.hasQueryItem(QStringLiteral("paging.limit"))) {
        bool ok = false;
        const int asked = query.queryItemValue(QStringLiteral("paging.limit")).toInt(&ok);
        if (!ok || asked < 1)
            return ApiResponse::error(400, QStringLiteral("paging.limit is a positive integer"));
        // Asking for more than the maximum is no error; with a maximum of 100, a request for 500
        // gets 100, and "X-Paging-Limit" tells the client so.
        limit = std::min(asked, pageLimit);
    }
    // -1 means not given, which leaves 0 usable as a bound.
    qint64 since = -1;
    qint64 until = -1;
    for (const auto &bound :
         {std::make_pair("paging.since", &since), std::make_pair("paging.until", &until)}) {
        const QString name = QLatin1String(bound.first);
        if (!query.hasQueryItem(name))
            continue;
        *bound.second = RegistryStore::parseTimestamp(query.queryItemValue(name));
        if (*bound.second < 0)
            return ApiResponse::error(400, name + QStringLiteral(" is <seconds>:<nanoseconds>"));
    }

    // The page is the "limit" resources after "since" when it is given (it takes precedence),
    // else the most recent ones up to "until"; each page lists them newest first.
    const QMap<qint64, QString> &index
        = order == QLatin1String("create") ? store.byCreation(kind) : store.byUpdate(kind);
    // Filled in ascending order by both branches. With stamps 10, 20, 30 and 40 and a limit of 2,
    // since 10 gives 20 and 30, and until 30 gives the same two: "since" is exclusive, "until"
    // inclusive.
    QList<qint64> stamps;
    if (since >= 0) {
        for (auto it = index.upperBound(since);
             it != index.end() && (until < 0 || it.key() <= until) && stamps.size() < limit; ++it)
            stamps.append(it.key());
    } else {
        auto it = until < 0 ? index.end() : index.upperBound(until);
        // Steps back before reading, as the start position lies one past the last match.
        while (it != index.begin() && stamps.size() < limit) {
            --it;
            stamps.prepend(it.key());
        }
    }

    // The bounds reported are those of the page, not the ones asked for. After since 10 with limit
    // 2 the page ends at 30. A page that is not full reaches to the "until" asked for, as nothing
    // more lies before it. An empty page without "until" ends at "since", so a client can ask
    // again from the same point.
    qint64 pageSince = since;
    qint64 pageUntil = until;
    if (since >= 0)
        pageUntil = stamps.isEmpty()
            ? (until >= 0 ? until : since)
            : (stamps.size() < limit && until >= 0 ? until : stamps.last());
    else {
        if (pageUntil < 0)
            pageUntil = index.isEmpty() ? 0 : index.lastKey();
        // "since" is exclusive, so it is the stamp just before the page's first: with no bounds
        // and limit 2, the page 30 and 40 starts after 20. It is 0 when nothing is older.
        auto before = stamps.isEmpty() ? index.upperBound(pageUntil) : index.find(stamps.first());
        pageSince = before == index.begin() ? 0 : std::prev(before).key();
    }

    // Written from each resource's own text: a large plant's pages cost no JSON writing.
    QByteArrayList page;
    page.reserve(stamps.size());
    const QHash<QString, RegistryStore::Entry> &entries = store.entries(kind);
    // Backwards, for newest first. Each id in the index must have an entry in the store, as the
    // result of find() is used unchecked.
    for (auto it = stamps.crbegin(); it != stamps.crend(); ++it)
        page.append(entries.find(index.value(*it))->text);

    HttpResponse response = HttpResponse::json('[' + page.join(',') + ']');
    response.addHeader("X-Paging-Limit", QByteArray::number(limit));
    response.addHeader("X-Paging-Since", RegistryStore::timestampText(pageSince).toLatin1());
    response.addHeader("X-Paging-Until", RegistryStore::timestampText(pageUntil).toLatin1());
    // The page's end becomes the next page's "since" and its start the previous page's "until". As
    // one is exclusive and the other inclusive, neighbours neither overlap nor leave a gap: before
    // 30 and 40 comes until 20, with 10 and 20.
    response.addHeader(
        "Link",
        pageLink(origin, collection, "since", pageUntil, limit, order) + "; rel=\"next\", "
            + pageLink(origin, collection, "until", pageSince, limit, order) + "; rel=\"prev\"");
    return response;
}
