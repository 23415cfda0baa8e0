/*
 * Keeps one Query API in use, picked from those heard of by unicast and multicast DNS or fixed by
 * hand, and signals each new choice to its owner. Announcements from both kinds of DNS pass
 * through offer() and withdraw() into the chooser, from which chooseNext() takes the best one. The
 * owner drives the other half: it calls reportFailure() or reportAnswered() about the registry it
 * last got from registryChosen. A failure moves on to another address, then another registry, then
 * none, and retryTimer leads back in through retry(). While a fixed registry is set, discovery
 * still fills the chooser but leaves the choice alone.
 */
#include "discovery/registrybrowser.h"

#include "discovery/mdnsserver.h"

#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/resolver.h"
#include "mdns/service.h"

#include <QHostAddress>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRegistry, "patchdeck.registry")

namespace {

// The multicast type is built from this one, so this one has to be defined first.
const QByteArray queryServiceType = "_nmos-query._tcp";
const QByteArray multicastQueryType = queryServiceType + ".local.";
// A host announces a few addresses; more are not kept.
constexpr int maxAddresses = 8;

QString utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QString howFound(RegistrySource source)
{
    switch (source) {
    case RegistrySource::UnicastDns:
        return QStringLiteral("found by unicast DNS-SD");
    case RegistrySource::MulticastDns:
        return QStringLiteral("found by multicast DNS");
    case RegistrySource::Operator:
        return QStringLiteral("set by hand");
    }
    return {};
}

QString inUse(const RegistryCandidate &registry)
{
    return QStringLiteral("Registry %1, %2")
        .arg(registry.baseUrl.toString(), howFound(registry.source));
}

QString withDetail(const QString &text, const QString &detail)
{
    return detail.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, detail);
}

// Rounds to the nearest second but never shows 0: 1500 ms gives 2 s, 1499 ms gives 1 s, and 300
// ms, which would round to 0, gives 1 s.
QString retryText(const QString &detail, int delayMs)
{
    const QString retry
        = QStringLiteral("trying again in %1 s").arg(qMax(1, (delayMs + 500) / 1000));
    return detail.isEmpty() ? retry : detail + QStringLiteral("; ") + retry;
}

} // namespace

RegistryBrowser::RegistryBrowser(QMdnsEngine::AbstractServer *server,
                                 const UnicastDnsBrowser::Setup &unicastSetup, const Timing &timing,
                                 QRandomGenerator *random, QObject *parent)
    : QObject(parent), server(server), timing(timing),
      cache(std::make_unique<QMdnsEngine::Cache>()), unicast(queryServiceType, unicastSetup),
      chooser(random)
{
    // Queued connections can carry a RegistryCandidate only once its type is registered.
    qRegisterMetaType<RegistryCandidate>();
    // The parameter hides the member of the same name, so the member needs "this->" here and
    // below.
    if (!this->server)
        this->server = applicationMdnsServer();
    browser = std::make_unique<QMdnsEngine::Browser>(this->server, multicastQueryType, cache.get());
    // Additions and updates share one slot, which creates the entry for a name it does not know
    // yet.
    connect(browser.get(), &QMdnsEngine::Browser::serviceAdded, this,
            &RegistryBrowser::onServiceUpdated);
    connect(browser.get(), &QMdnsEngine::Browser::serviceUpdated, this,
            &RegistryBrowser::onServiceUpdated);
    connect(browser.get(), &QMdnsEngine::Browser::serviceRemoved, this,
            &RegistryBrowser::onServiceRemoved);

    retryTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, &RegistryBrowser::retry);
    connect(&unicast, &UnicastDnsBrowser::passEnded, this, &RegistryBrowser::onUnicastPass);
    unicastWait.setSingleShot(true);
    connect(&unicastWait, &QTimer::timeout, this, &RegistryBrowser::unicastSettled);
    connect(&rebrowse, &QTimer::timeout, &unicast, &UnicastDnsBrowser::browse);
    // The first pass and the wait race each other, and whichever ends first opens the choice
    // through unicastSettled(). The rebrowse timer is not single-shot, so it goes on asking.
    if (unicast.hasDomains()) {
        unicast.browse();
        unicastWait.start(timing.unicastWaitMs);
        rebrowse.start(timing.rebrowseMs);
    } else {
        // With no domain to ask there is no pass to wait for, so the first usable multicast
        // registry is taken at once.
        unicastDone = true;
    }
}

RegistryBrowser::~RegistryBrowser()
{
    // Resolvers use the server and cache, so none may outlive them.
    for (const Announced &entry : qAsConst(announced))
        delete entry.resolver;
}

// With addresses A and B and A in use, the first call switches to B and leaves the back-off alone.
// The second finds both tried, so the registry itself counts as failed and its retry delay grows.
void RegistryBrowser::reportFailure(RegistryFailure failure, const QString &why)
{
    if (!chosen)
        return;
    const QUrl tried = chosen->baseUrl;
    const QString what = registryFailureText(failure);
    if (!triedUrls.contains(tried))
        triedUrls.append(tried);
    // Every address is tried before the registry counts as failed, those learnt meanwhile too.
    const auto untried = std::find_if(chosen->urls.cbegin(), chosen->urls.cend(),
                                      [this](const QUrl &url) { return !triedUrls.contains(url); });
    if (untried != chosen->urls.cend()) {
        chosen->baseUrl = *untried;
        const QString text = QStringLiteral("Trying registry %1: %2 %3")
                                 .arg(chosen->baseUrl.toString(), tried.toString(), what);
        qCWarning(lcRegistry).noquote() << withDetail(text, why);
        setStatus(text, why);
        emit registryChosen(*chosen);
        return;
    }
    const QString clause = QStringLiteral("registry %1 %2").arg(tried.toString(), what);
    qCWarning(lcRegistry).noquote()
        << withDetail(QStringLiteral("Registry %1 %2").arg(tried.toString(), what), why);
    // Needs the name, so it comes before chosen is reset or replaced below.
    const int delay = nextRetryMs(chosen->name);
    if (fixed) {
        // retry() does nothing for a fixed registry while one is chosen, so this reset is what
        // lets the timer bring it back.
        chosen.reset();
        qCWarning(lcRegistry).noquote() << "No registry left: peer-to-peer discovery";
        setStatus(QStringLiteral("Peer-to-peer discovery: ") + clause, retryText(why, delay));
        retryTimer.start(delay);
        emit fallBackToPeerToPeer();
        return;
    }
    // Marked before chooseNext(), which would otherwise be offered the same registry again.
    chooser.markFailed(chosen->name);
    // One timer serves all failed registries, so it is only ever brought forward: with 5000 ms
    // left a delay of 1000 ms restarts it, with 500 ms left it runs on. It is set before
    // chooseNext(), which puts the remaining time in the status.
    if (!retryTimer.isActive() || retryTimer.remainingTime() > delay)
        retryTimer.start(delay);
    chooseNext(clause, why);
}

void RegistryBrowser::reportAnswered()
{
    // remove() returns 0 for a registry with no failure on record, so repeated answers end here
    // and leave the status, including the reason for an earlier switch, as it is.
    if (!chosen || !retryMs.remove(chosen->name))
        return;
    qCInfo(lcRegistry).noquote() << "Registry" << chosen->baseUrl.toString() << "answers again";
    setStatus(inUse(*chosen));
}

// Each call advances the back-off, so it is made once per failure. With the default timing
// successive calls return 1000, 2000, 4000, 8000, 16000 and then 30000 ms.
int RegistryBrowser::nextRetryMs(const QString &name)
{
    const auto known = retryMs.find(name);
    if (known == retryMs.end()) {
        retryMs.insert(name, timing.firstRetryMs);
        return timing.firstRetryMs;
    }
    *known = std::min(*known * 2, timing.maxRetryMs);
    return *known;
}

void RegistryBrowser::retry()
{
    if (fixed) {
        if (chosen)
            return;
        chosen = fixed;
    } else {
        // The failed registries are eligible again; the one in use, if any, stays.
        chooser.clearFailures();
        unicast.browse();
        // Before the first unicast pass has settled nothing may be chosen; unicastSettled() does
        // it then.
        if (chosen || !unicastDone)
            return;
        chosen = chooser.best();
        if (!chosen)
            return;
    }
    // Starts a new round in which every address of the registry may be tried again.
    triedUrls.clear();
    // Peer-to-peer discovery goes on until the registry answers (reportAnswered()).
    qCInfo(lcRegistry).noquote() << "Trying registry" << chosen->baseUrl.toString() << "again";
    setStatus(QStringLiteral("Peer-to-peer discovery: trying registry %1 again")
                  .arg(chosen->baseUrl.toString()));
    emit registryChosen(*chosen);
}

// On rejection errorText is written without a check, so it must not be null. An empty path or "/"
// becomes the default API root, and one trailing slash is dropped: "/api/" becomes "/api".
bool RegistryBrowser::useFixedRegistry(const QUrl &url, QString *errorText)
{
    if ((url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty()) {
        *errorText = QStringLiteral("A registry is an http or https address without a query, "
                                    "not \"%1\"")
                         .arg(url.toString());
        return false;
    }
    QUrl base = url;
    if (base.path().isEmpty() || base.path() == QLatin1String("/"))
        base.setPath(QStringLiteral("/x-nmos/query/v1.3"));
    else if (base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path().chopped(1));
    // The URL text doubles as the name under which the back-off is kept. With a single address in
    // the list, the first failure already exhausts it.
    fixed = RegistryCandidate {base.toString(), base, 0, {base}, RegistrySource::Operator};
    chosen = fixed;
    triedUrls.clear();
    retryTimer.stop();
    retryMs.clear();
    qCInfo(lcRegistry).noquote() << "Using the registry set by the operator" << base.toString();
    setStatus(inUse(*chosen));
    emit registryChosen(*chosen);
    return true;
}

void RegistryBrowser::useDiscovery()
{
    if (!fixed)
        return;
    fixed.reset();
    chosen.reset();
    // Drops the fixed registry's pending retry and the old failure marks, so that every announced
    // registry can be picked. The chooser has kept taking offers meanwhile.
    retryTimer.stop();
    retryMs.clear();
    chooser.clearFailures();
    chooseNext();
}

void RegistryBrowser::onServiceUpdated(const QMdnsEngine::Service &service)
{
    const QString name = utf8(service.name());
    Announced &entry = announced[name];
    entry.port = service.port();
    // Emptied first, so that a TXT key missing from the new announcement does not linger.
    entry.txt.clear();
    const QMap<QByteArray, QByteArray> attributes = service.attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        entry.txt.insert(utf8(it.key()), utf8(it.value()));
    if (!entry.resolver) {
        // Kept while the service is announced: each address it learns is one more to try.
        entry.resolver = new QMdnsEngine::Resolver(server, service.hostname(), cache.get());
        // Captures the name, not the entry, because a reference into the hash may not survive
        // later insertions.
        connect(entry.resolver, &QMdnsEngine::Resolver::resolved, this,
                [this, name](const QHostAddress &address) { onResolved(name, address); });
    }
    // A service new to the list has no address yet; onResolved() makes its first offer.
    if (!entry.addresses.isEmpty())
        offer({name, entry.addresses, entry.port, entry.txt, RegistrySource::MulticastDns});
}

void RegistryBrowser::onResolved(const QString &name, const QHostAddress &address)
{
    Announced &entry = announced[name];
    const QString text = address.toString();
    // A repeated address, or a ninth one, is dropped without a new offer.
    if (entry.addresses.contains(text) || entry.addresses.size() >= maxAddresses)
        return;
    entry.addresses.append(text);
    offer({name, entry.addresses, entry.port, entry.txt, RegistrySource::MulticastDns});
}

void RegistryBrowser::onServiceRemoved(const QMdnsEngine::Service &service)
{
    const QString name = utf8(service.name());
    // For an unknown name take() returns an empty entry, and deleting its null resolver does
    // nothing.
    delete announced.take(name).resolver;
    withdraw(name, QStringLiteral("was withdrawn"));
}

// Say A and B are known and a pass finds B and C. If it was answered, A is withdrawn and B and C
// remain; if not, all three are kept.
void RegistryBrowser::onUnicastPass(const QList<QueryApiAnnouncement> &found, bool answered)
{
    QSet<QString> seen;
    for (const QueryApiAnnouncement &announcement : found) {
        seen.insert(announcement.name);
        offer(announcement);
    }
    // A domain that did not answer may still hold what it held.
    if (answered) {
        const QSet<QString> gone = unicastNames - seen;
        for (const QString &name : gone)
            withdraw(name, QStringLiteral("is no longer in DNS"));
        unicastNames = seen;
    } else {
        unicastNames.unite(seen);
    }
    qCInfo(lcRegistry).noquote() << "Unicast DNS-SD found" << found.size() << "Query APIs";
    // Comes after the offers, so that the first choice is made among everything the pass found.
    unicastSettled();
}

void RegistryBrowser::unicastSettled()
{
    unicastWait.stop();
    // Runs after every pass and on the timeout, but only the first call has an effect.
    if (unicastDone)
        return;
    unicastDone = true;
    if (!chosen && !fixed)
        chooseNext();
}

void RegistryBrowser::offer(const QueryApiAnnouncement &announcement)
{
    const std::optional<RegistryCandidate> candidate = RegistryChooser::accept(announcement);
    if (!candidate) {
        qCInfo(lcRegistry).noquote() << "Query API not usable (needs v1.3, http or https, "
                                        "api_auth=false, integer pri):"
                                     << announcement.name;
        withdraw(announcement.name, QStringLiteral("is no longer usable"));
        return;
    }
    // Done even with a fixed registry, so that useDiscovery() has candidates at once.
    chooser.offer(*candidate);
    if (fixed)
        return;
    if (chosen && chosen->name == candidate->name) {
        // The address in use stays in use; those learnt meanwhile are tried after it.
        const QUrl inUseUrl = chosen->baseUrl;
        chosen = candidate;
        if (candidate->urls.contains(inUseUrl))
            chosen->baseUrl = inUseUrl;
    }
    // A newcomer never displaces the registry in use, even if it would rank higher.
    if (!chosen)
        chooseNext();
}

void RegistryBrowser::withdraw(const QString &name, const QString &why)
{
    // Removed before chooseNext() so that it cannot be picked again. Its back-off goes too, so if
    // it is announced again it starts from the first delay.
    chooser.withdraw(name);
    retryMs.remove(name);
    if (!fixed && chosen && chosen->name == name)
        chooseNext(QStringLiteral("registry %1 %2").arg(chosen->baseUrl.toString(), why));
}

void RegistryBrowser::chooseNext(const QString &why, const QString &whyDetail)
{
    // Remembered before the choice is replaced: peer-to-peer is announced only on the step from
    // one registry to none, not each time nothing is found.
    const bool hadOne = chosen.has_value();
    triedUrls.clear();
    // Unicast first: until its first browse has ended, no registry is taken, so that a
    // multicast one heard of sooner does not come before an equal unicast one.
    chosen = unicastDone ? chooser.best() : std::nullopt;
    if (chosen) {
        qCInfo(lcRegistry).noquote()
            << "Using registry" << chosen->baseUrl.toString() << howFound(chosen->source);
        setStatus(why.isEmpty() ? inUse(*chosen) : inUse(*chosen) + QStringLiteral(": ") + why,
                  whyDetail);
        emit registryChosen(*chosen);
    } else if (hadOne) {
        qCWarning(lcRegistry).noquote() << "No registry left: peer-to-peer discovery";
        // After a withdrawal the timer may be idle, and then no next try is promised.
        setStatus(QStringLiteral("Peer-to-peer discovery: ") + why,
                  retryTimer.isActive() ? retryText(whyDetail, retryTimer.remainingTime())
                                        : whyDetail);
        emit fallBackToPeerToPeer();
    }
}

void RegistryBrowser::setStatus(const QString &text, const QString &extra)
{
    const QString whole = withDetail(text, extra);
    // Both are compared, since the same short text can come with a new detail, such as another
    // retry time.
    if (status == text && detail == whole)
        return;
    status = text;
    detail = whole;
    emit statusChanged(status, detail);
}
