#pragma once

#include "nmos/querypager.h"
#include "nmos/queryresource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector>

class QNetworkAccessManager;
class QTimer;
class QuerySubscription;

// Reads the plant from one Query API (IS-04 v1.3): every resource list of
// allQueryResourceTypes() page by page, then live through a WebSocket subscription per list,
// each made once no list is being read and subscriptions are not held (a registry's first grains
// repeat the whole list, and making them held up the pages of the lists still being read),
// reconnecting with back-off when a socket drops (each reconnection lists anew, so nothing
// missed meanwhile is lost); the back-off starts afresh only after a socket that stayed open.
// Without subscriptions it polls in update order.
class QueryApiClient : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        int pollIntervalMs = 2000;
        // Every this many polls, a whole listing catches removals that update order misses.
        int pollsPerFullListing = 15;
        int firstReconnectMs = 500;
        int maxReconnectMs = 30000;
    };

    // Without a manager, one of its own is made.
    QueryApiClient(const QUrl &baseUrl, const QueryLimits &limits, const Timing &timing,
                   QNetworkAccessManager *manager = nullptr, QObject *parent = nullptr);
    explicit QueryApiClient(const QUrl &baseUrl, QObject *parent = nullptr);
    ~QueryApiClient() override;

    void start();
    QUrl baseUrl() const { return base; }
    QString statusText() const { return status; }
    // Some list is being read page by page.
    bool isListing() const;
    // While held, no subscription is made; released, those of the lists read are made.
    void setSubscriptionsHeld(bool held);

signals:
    // A listing; a complete one is the whole list, an incomplete one only adds and updates.
    // A list of several pages comes as each page but the last (incomplete), then whole.
    void listed(const QueryListing &listing);
    void changed(QueryResourceType type, const QVector<ResourceChange> &changes);
    // An exchange with the registry failed; the caller judges whether to move on.
    void exchangeFailed(const NmosReply::Result &result);
    void statusTextChanged(const QString &text);

private:
    struct TypeState
    {
        QueryPager *pager = nullptr;
        QuerySubscription *subscription = nullptr;
        QTimer *timer = nullptr;
        int reconnectMs = 0;
        // Since the subscription's socket opened; invalid while none is open.
        QElapsedTimer open;
        bool polling = false;
        // Listed, and to be subscribed once no list is being read.
        bool toSubscribe = false;
        int pollsSinceFull = 0;
        QByteArray cursor;
    };

    void list(QueryResourceType type, bool full);
    void onListed(const QueryListing &listing, bool full);
    void subscribe(QueryResourceType type);
    void subscribeListed();
    void onDropped(QueryResourceType type, const QString &reason);
    void startPolling(QueryResourceType type, const QString &reason);
    void setStatus(const QString &text);

    QUrl base;
    QueryLimits limits;
    Timing timing;
    QNetworkAccessManager *manager;
    QHash<QueryResourceType, TypeState> states;
    QString status;
    bool subscriptionsHeld = false;
};
