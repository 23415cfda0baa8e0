#pragma once

#include "nmos/nmosclient.h"
#include "nmos/nmosreply.h"
#include "nmos/queryresource.h"
#include "nmos/resourcepage.h"

#include <QFutureWatcher>
#include <QHash>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVector>

class QNetworkAccessManager;

// Bounds on what one listing may take from a registry.
struct QueryLimits
{
    int pageLimit = 1000; // asked for; the server may choose fewer
    int maxPages = 10000;
    int maxResources = 1000000;
    qint64 maxPageBytes = NmosReply::listLimit;
    int transferTimeoutMs = NmosClient::transferTimeoutMs;
};

// What a listing brought. Incomplete when a bound stopped it or a page was unreadable: the
// resources are then only additions, never a whole list.
struct QueryListing
{
    QueryResourceType type = QueryResourceType::Nodes;
    // The resources not given out yet, with the fields queryResourceFieldNames() names: a
    // listing of several pages gives each page but the last as it is read, and holds no
    // page once given out (a large plant's lists held whole were the most of its peak).
    QVector<QJsonObject> resources;
    // Every id of the list, those of the earlier pages too.
    QSet<QString> ids;
    bool complete = false;
    // Why the listing is incomplete, for the operator.
    QString problem;
    // Set when an exchange failed, with its outcome: the caller judges whether the registry
    // is down.
    bool exchangeFailed = false;
    NmosReply::Result failure;
    // The last page's X-Paging-Until, where one was sent: the cursor for update polling.
    QByteArray pagingUntil;
};

Q_DECLARE_METATYPE(QueryListing)

// Reads one resource list of a Query API (IS-04 v1.3, "APIs - Query Parameters"), page by
// page in creation order from the start, following each Link rel="next". A server that does
// not page ("X-Paging-Limit" absent) gives everything at once; one that answers 501 to the
// paging parameters is asked once more without them. Each page is parsed on the thread pool
// (a large plant's lists are hundreds of megabytes of JSON), one at a time, in order.
class QueryPager : public QObject
{
    Q_OBJECT

public:
    // With a cursor, pages in update order from it instead: the changes since then.
    QueryPager(QNetworkAccessManager *manager, const QUrl &baseUrl, QueryResourceType type,
               const QueryLimits &limits, const QByteArray &updatedSince = QByteArray(),
               QObject *parent = nullptr);

    void start();

signals:
    // A page's resources, incomplete, where more pages follow: a long list is taken up while
    // it is read.
    void pageRead(const QueryListing &page);
    // The last page's resources, or those of the page a problem stopped at, and every id read.
    void finished(const QueryListing &listing);

private:
    void fetch(const QUrl &url);
    void onPage(const QUrl &url, const NmosReply::Result &result);
    void onParsed();
    void finish(bool complete, const QString &why = QString());
    QUrl nextUrl(const QUrl &url, const NmosReply::Result &result, int pageSize,
                 QString *problem) const;

    QNetworkAccessManager *manager;
    QUrl baseUrl;
    QueryLimits limits;
    QByteArray updatedSince;
    QueryListing listing;
    QSet<QString> visited;
    // The first problem met; later pages are still read.
    QString problem;
    bool paged = true;
    int pages = 0;
    // The page being parsed: its address and answer.
    QUrl pageUrl;
    NmosReply::Result pageAnswer;
    QFutureWatcher<ResourcePage> *parser;
};
