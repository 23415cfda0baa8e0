/*
 * Turns DNS-SD announcements into candidates and keeps them in a table keyed by instance name,
 * from which a failover order is worked out on request. accept() only filters and converts; its
 * result enters the table through offer(), while withdrawals and failures are reported by name.
 * The failed names are a subset of the table's, and order() leaves them out on each call, so no
 * sorted list has to be kept up to date.
 */
#include "discovery/registrychooser.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString wantedVersion = QStringLiteral("v1.3");
constexpr int developmentPriority = 100;

// Compares whole items after trimming: "v1.2, v1.3" matches, "v1.30" does not, and an empty
// attribute offers nothing.
bool offersVersion(const QString &apiVer)
{
    const QStringList versions = apiVer.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::any_of(versions.cbegin(), versions.cend(),
                       [](const QString &version) { return version.trimmed() == wantedVersion; });
}

} // namespace

RegistryChooser::RegistryChooser(QRandomGenerator *random)
    : random(random ? random : QRandomGenerator::global())
{
}

std::optional<RegistryCandidate> RegistryChooser::accept(const QueryApiAnnouncement &announcement)
{
    const QString protocol = announcement.txt.value(QStringLiteral("api_proto"));
    if (protocol != QLatin1String("http") && protocol != QLatin1String("https"))
        return std::nullopt;
    if (!offersVersion(announcement.txt.value(QStringLiteral("api_ver"))))
        return std::nullopt;
    // "api_auth" MUST be announced; a registry that does not say it is open is not used.
    if (announcement.txt.value(QStringLiteral("api_auth")) != QLatin1String("false"))
        return std::nullopt;
    bool isNumber = false;
    const int priority = announcement.txt.value(QStringLiteral("pri")).toInt(&isNumber);
    // An absent "pri" reads as an empty string, which toInt() rejects, so it is refused and not
    // taken for priority 0.
    if (!isNumber || priority < 0 || announcement.port == 0)
        return std::nullopt;

    RegistryCandidate candidate {announcement.name, {}, priority, {}, announcement.source};
    // A registry heard of on IPv6 link-local addresses often listens on IPv4 only.
    QStringList hosts = announcement.hosts;
    std::stable_sort(hosts.begin(), hosts.end(), [](const QString &a, const QString &b) {
        return !a.contains(QLatin1Char(':')) && b.contains(QLatin1Char(':'));
    });
    for (const QString &host : qAsConst(hosts)) {
        QUrl url;
        url.setScheme(protocol);
        url.setHost(host);
        url.setPort(announcement.port);
        url.setPath(QStringLiteral("/x-nmos/query/") + wantedVersion);
        if (url.isValid() && !url.host().isEmpty() && !candidate.urls.contains(url))
            candidate.urls.append(url);
    }
    if (candidate.urls.isEmpty())
        return std::nullopt;
    candidate.baseUrl = candidate.urls.first();
    return candidate;
}

void RegistryChooser::offer(const RegistryCandidate &candidate)
{
    failed.remove(candidate.name);
    auto existing = entries.find(candidate.name);
    if (existing != entries.end()) {
        // The tie-break drawn at the first offer stays, so repeated announcements do not reshuffle
        // registries of equal rank.
        existing->candidate = candidate;
        return;
    }
    entries.insert(candidate.name, Entry {candidate, random->generate()});
}

void RegistryChooser::withdraw(const QString &name)
{
    entries.remove(name);
    failed.remove(name);
}

void RegistryChooser::markFailed(const QString &name)
{
    if (entries.contains(name))
        failed.insert(name);
}

void RegistryChooser::clearFailures()
{
    failed.clear();
}

QList<RegistryCandidate> RegistryChooser::order() const
{
    // Failed entries count here too: while a 0-99 registry is announced, even a failed one,
    // development registries stay out, and the order may be empty.
    const bool anyLive = std::any_of(entries.cbegin(), entries.cend(), [](const Entry &entry) {
        return entry.candidate.priority < developmentPriority;
    });
    QList<Entry> usable;
    for (const Entry &entry : entries) {
        if (failed.contains(entry.candidate.name))
            continue;
        if (anyLive && entry.candidate.priority >= developmentPriority)
            continue;
        usable.append(entry);
    }
    std::sort(usable.begin(), usable.end(), [](const Entry &a, const Entry &b) {
        if (a.candidate.priority != b.candidate.priority)
            return a.candidate.priority < b.candidate.priority;
        // Relies on the declaration order of RegistrySource: unicast, multicast, operator.
        if (a.candidate.source != b.candidate.source)
            return a.candidate.source < b.candidate.source;
        if (a.tieBreak != b.tieBreak)
            return a.tieBreak < b.tieBreak;
        // Names are unique in the table, so the result never depends on the hash's iteration
        // order.
        return a.candidate.name < b.candidate.name;
    });
    QList<RegistryCandidate> candidates;
    candidates.reserve(usable.size());
    for (const Entry &entry : usable)
        candidates.append(entry.candidate);
    return candidates;
}

std::optional<RegistryCandidate> RegistryChooser::best() const
{
    const QList<RegistryCandidate> candidates = order();
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}
