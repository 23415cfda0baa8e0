/*
 * Keeps each resource list in step with a registry: a QueryPager reads it, then a
 * QuerySubscription follows it, or it is polled where none can be had. Control goes round through
 * each type's one timer: a dropped socket, a failed exchange or a due poll starts it, its timeout
 * calls list(), and onListed() decides what comes next. The types share the gate in
 * subscribeListed(), which makes no subscription while any pager runs. Records are not kept here
 * but passed on through listed() and changed().
 */
#include "nmos/queryapiclient.h"

#include "nmos/nmoslogging.h"
#include "nmos/querysubscription.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>
#include <utility>

QueryApiClient::QueryApiClient(const QUrl &baseUrl, const QueryLimits &limits, const Timing &timing,
                               QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), base(baseUrl), limits(limits), timing(timing),
      manager(manager ? manager : new QNetworkAccessManager(this))
{
    qRegisterMetaType<QueryListing>();
    qRegisterMetaType<NmosReply::Result>();
    // Every type gets its entry here, so later states[type] lookups insert nothing and references
    // held across calls stay valid.
    for (QueryResourceType type : allQueryResourceTypes()) {
        TypeState &state = states[type];
        state.timer = new QTimer(this);
        state.timer->setSingleShot(true);
        connect(state.timer, &QTimer::timeout, this, [this, type, timing] {
            TypeState &state = states[type];
            if (!state.polling) {
                list(type, true);
                return;
            }
            // The count goes up on every poll, as it stands first in the test. With the defaults,
            // polls 1 to 14 ask for updates only and the 15th, some 30 seconds in, lists in full;
            // without a cursor there is no point to ask from, so the poll is full.
            const bool full
                = ++state.pollsSinceFull >= timing.pollsPerFullListing || state.cursor.isEmpty();
            if (full)
                state.pollsSinceFull = 0;
            list(type, full);
        });
    }
}

QueryApiClient::QueryApiClient(const QUrl &baseUrl, QObject *parent)
    : QueryApiClient(baseUrl, QueryLimits(), Timing(), nullptr, parent)
{
}

QueryApiClient::~QueryApiClient() = default;

void QueryApiClient::start()
{
    qCInfo(lcNmos).noquote() << "Reading the registry" << base.toString();
    for (QueryResourceType type : allQueryResourceTypes())
        list(type, true);
}

bool QueryApiClient::isListing() const
{
    return std::any_of(states.cbegin(), states.cend(),
                       [](const TypeState &state) { return state.pager != nullptr; });
}

void QueryApiClient::setSubscriptionsHeld(bool held)
{
    subscriptionsHeld = held;
    subscribeListed();
}

void QueryApiClient::list(QueryResourceType type, bool full)
{
    TypeState &state = states[type];
    // Deleting a pager still at work gives up its listing, so a type never has two delivering at
    // once.
    delete state.pager;
    state.pager
        = new QueryPager(manager, base, type, limits, full ? QByteArray() : state.cursor, this);
    connect(state.pager, &QueryPager::pageRead, this, &QueryApiClient::listed);
    connect(state.pager, &QueryPager::finished, this,
            [this, full](const QueryListing &listing) { onListed(listing, full); });
    state.pager->start();
}

void QueryApiClient::onListed(const QueryListing &listing, bool full)
{
    TypeState &state = states[listing.type];
    // This runs from the pager's own signal, so it may only be deleted later. The pointer is
    // cleared now because isListing() reads it, and subscribeListed() below would otherwise see
    // this list as unfinished.
    state.pager->deleteLater();
    state.pager = nullptr;
    if (!listing.pagingUntil.isEmpty())
        state.cursor = listing.pagingUntil;

    QueryListing delivered = listing;
    // An update-ordered page holds only what changed: never a whole list.
    if (!full)
        delivered.complete = false;
    // The final listing carries the last page's resources. An update poll that found nothing is
    // not passed on, while an empty complete list is, since it says that the registry holds none.
    if (!delivered.resources.isEmpty() || delivered.complete)
        emit listed(delivered);
    if (!listing.problem.isEmpty()) {
        qCWarning(lcNmos).noquote() << "Registry:" << listing.problem;
        setStatus(QStringLiteral("Registry: %1; nothing already listed was dropped")
                      .arg(listing.problem));
    }
    if (listing.exchangeFailed) {
        // The lists read need not wait for this one's next try.
        subscribeListed();
        emit exchangeFailed(listing.failure);
        // Tried again later unless the caller moves on and deletes this client.
        state.timer->start(state.polling ? timing.pollIntervalMs : timing.maxReconnectMs);
        return;
    }
    if (state.polling) {
        state.timer->start(timing.pollIntervalMs);
        return;
    }
    state.toSubscribe = true;
    subscribeListed();
}

void QueryApiClient::subscribeListed()
{
    if (subscriptionsHeld || isListing())
        return;
    for (QueryResourceType type : allQueryResourceTypes()) {
        // Taking the flag down as it is read makes one subscription per listing, however often
        // this is called.
        if (std::exchange(states[type].toSubscribe, false))
            subscribe(type);
    }
}

void QueryApiClient::subscribe(QueryResourceType type)
{
    TypeState &state = states[type];
    delete state.subscription;
    state.subscription = new QuerySubscription(manager, base, type, limits.transferTimeoutMs,
                                               limits.maxPageBytes, this);
    QuerySubscription *subscription = state.subscription;
    connect(subscription, &QuerySubscription::connected, this,
            [this, type] { states[type].open.start(); });
    connect(subscription, &QuerySubscription::changed, this, &QueryApiClient::changed);
    connect(subscription, &QuerySubscription::problem, this, [this](const QString &text) {
        qCWarning(lcNmos).noquote() << "Registry:" << text;
        setStatus(text);
    });
    connect(subscription, &QuerySubscription::unavailable, this,
            [this, type](const QString &reason) { startPolling(type, reason); });
    connect(subscription, &QuerySubscription::dropped, this,
            [this, type](const QString &reason) { onDropped(type, reason); });
    subscription->start();
}

void QueryApiClient::onDropped(QueryResourceType type, const QString &reason)
{
    TypeState &state = states[type];
    state.subscription->deleteLater();
    state.subscription = nullptr;
    // Only a socket that stayed open starts the back-off afresh: one that a registry closes
    // at once, or over a bound, must not have it reconnect at the first step for ever.
    const bool stayedOpen = state.open.isValid() && state.open.hasExpired(timing.maxReconnectMs);
    // Cleared so that a next attempt that never connects is not credited with this socket's time.
    state.open.invalidate();
    // With the defaults, sockets that keep dropping early wait 500, 1000, 2000 and so on to 16000
    // ms, then 30000 rather than 32000. One that was open for more than 30 seconds starts again at
    // 500.
    state.reconnectMs = state.reconnectMs == 0 || stayedOpen
        ? timing.firstReconnectMs
        : std::min(state.reconnectMs * 2, timing.maxReconnectMs);
    const QString text
        = QStringLiteral("Registry WebSocket for %1 dropped (%2); reconnecting in %3 ms")
              .arg(queryResourcePath(type), reason)
              .arg(state.reconnectMs);
    qCWarning(lcNmos).noquote() << text;
    setStatus(text);
    state.timer->start(state.reconnectMs);
}

void QueryApiClient::startPolling(QueryResourceType type, const QString &reason)
{
    TypeState &state = states[type];
    state.subscription->deleteLater();
    state.subscription = nullptr;
    // Nothing sets this back, so the type is polled for as long as the client lives.
    state.polling = true;
    const QString text = QStringLiteral("Registry: %1; polling instead").arg(reason);
    qCWarning(lcNmos).noquote() << text;
    setStatus(text);
    state.timer->start(timing.pollIntervalMs);
}

void QueryApiClient::setStatus(const QString &text)
{
    if (status == text)
        return;
    status = text;
    emit statusTextChanged(status);
}
