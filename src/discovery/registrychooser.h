#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QRandomGenerator;

// How a registry came to be known.
enum class RegistrySource { UnicastDns, MulticastDns, Operator };

// One Query API as its DNS-SD announcement names it: the instance name, the resolved
// addresses (or host names) and port, and the TXT attributes.
struct QueryApiAnnouncement
{
    QString name;
    QStringList hosts;
    quint16 port = 0;
    QMap<QString, QString> txt;
    RegistrySource source = RegistrySource::MulticastDns;
};
Q_DECLARE_METATYPE(QueryApiAnnouncement)

// A Query API that this client can use: its v1.3 base URL at each of its addresses, IPv4
// first, and the one in use.
struct RegistryCandidate
{
    QString name;
    QUrl baseUrl;
    int priority = 0;
    QList<QUrl> urls;
    RegistrySource source = RegistrySource::MulticastDns;
};
Q_DECLARE_METATYPE(RegistryCandidate)

// Orders the announced Query APIs for use and for failover (IS-04 v1.3 "Discovery -
// Registered Operation", Query API client interaction procedure): by TXT "pri", lowest first,
// then those found by unicast DNS-SD before those found by multicast ("Discovery", Unicast vs.
// Multicast DNS-SD), at random among the rest. Values 100+ are development registries, used only
// when no 0-99 one is announced. A registry that failed stays out until it is announced anew.
class RegistryChooser
{
public:
    // The random source breaks ties between equal priorities; tests pass a seeded one.
    explicit RegistryChooser(QRandomGenerator *random = nullptr);

    // The candidate an announcement describes, or none when it does not offer v1.3 over
    // http or https without authorization, its "pri" is no integer or it has no address.
    static std::optional<RegistryCandidate> accept(const QueryApiAnnouncement &announcement);

    // Adds or updates a candidate; an announcement anew clears its failure.
    void offer(const RegistryCandidate &candidate);
    void withdraw(const QString &name);
    // Marks the registry failed; it is skipped until its failures are cleared or it is
    // announced anew.
    void markFailed(const QString &name);
    // Forgets every failure, for a fresh start.
    void clearFailures();

    // The usable candidates, best first.
    QList<RegistryCandidate> order() const;
    std::optional<RegistryCandidate> best() const;

private:
    struct Entry
    {
        RegistryCandidate candidate;
        quint32 tieBreak = 0;
    };

    QRandomGenerator *random;
    QHash<QString, Entry> entries;
    QSet<QString> failed;
};
