#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

class QRandomGenerator;

// One Query API as its DNS-SD announcement names it: the instance name, the resolved host
// and port, and the TXT attributes.
struct QueryApiAnnouncement
{
    QString name;
    QString host;
    quint16 port = 0;
    QMap<QString, QString> txt;
};

// A Query API that this client can use, with its v1.3 base URL.
struct RegistryCandidate
{
    QString name;
    QUrl baseUrl;
    int priority = 0;
};
Q_DECLARE_METATYPE(RegistryCandidate)

// Orders the announced Query APIs for use and for failover (IS-04 v1.3 "Discovery -
// Registered Operation", Query API client interaction procedure): by TXT "pri", lowest first,
// at random among equal priorities. Values 100+ are development registries, used only when
// no 0-99 one is announced. A registry that failed stays out until it is announced anew.
class RegistryChooser
{
public:
    // The random source breaks ties between equal priorities; tests pass a seeded one.
    explicit RegistryChooser(QRandomGenerator *random = nullptr);

    // The candidate an announcement describes, or none when it does not offer v1.3 over
    // http or https without authorization, or its "pri" is no integer.
    static std::optional<RegistryCandidate> accept(const QueryApiAnnouncement &announcement);

    // Adds or updates a candidate; an announcement anew clears its failure.
    void offer(const RegistryCandidate &candidate);
    void withdraw(const QString &name);
    // Marks the registry failed; it is skipped from now on.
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
