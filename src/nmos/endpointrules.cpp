#include "nmos/endpointrules.h"

#include <QHash>

namespace {

constexpr int shortIdLength = 8;

bool sameGroup(const EndpointResource &chosen, const EndpointResource &other)
{
    return other.groupName == chosen.groupName && other.groupOfNode == chosen.groupOfNode
        && (chosen.groupOfNode || other.deviceId == chosen.deviceId);
}

// By role, then label, then id: "Audio 1" before "Audio 2", whichever id each has. The list
// is in id order.
bool before(const EndpointResource &a, const EndpointResource &b)
{
    if (a.groupRole != b.groupRole)
        return a.groupRole < b.groupRole;
    return a.label < b.label;
}

QString firstOf(const QVector<EndpointResource> &endpoints, const EndpointResource &chosen,
                NmosFormat::Essence essence)
{
    const EndpointResource *best = nullptr;
    for (const EndpointResource &endpoint : endpoints) {
        if (endpoint.essence != essence || !EndpointRules::belongsWith(chosen, endpoint))
            continue;
        if (!best || before(endpoint, *best))
            best = &endpoint;
    }
    return best ? best->id : QString();
}

} // namespace

namespace EndpointRules {

QVector<Entry> videoEntries(const QVector<EndpointResource> &endpoints)
{
    QVector<Entry> entries;
    QHash<QString, int> uses;
    for (const EndpointResource &endpoint : endpoints) {
        if (endpoint.essence != NmosFormat::Essence::Video)
            continue;
        const QString label = endpoint.label.isEmpty() ? endpoint.id : endpoint.label;
        entries.append({&endpoint, label});
        ++uses[label];
    }
    QHash<QString, int> shortUses;
    for (Entry &entry : entries) {
        if (uses.value(entry.label) > 1) {
            entry.label
                += QLatin1String(" [") + entry.endpoint->id.right(shortIdLength) + QLatin1Char(']');
            ++shortUses[entry.label];
        }
    }
    for (Entry &entry : entries) {
        if (shortUses.value(entry.label) > 1)
            entry.label = entry.label.left(entry.label.size() - shortIdLength - 1)
                + entry.endpoint->id + QLatin1Char(']');
    }
    return entries;
}

bool belongsWith(const EndpointResource &chosen, const EndpointResource &other)
{
    if (!chosen.groupName.isEmpty())
        return sameGroup(chosen, other);
    return !chosen.deviceId.isEmpty() && other.deviceId == chosen.deviceId;
}

Siblings siblingsOf(const QVector<EndpointResource> &endpoints, const QString &videoId)
{
    const EndpointResource *chosen = EndpointResources::find(endpoints, videoId);
    if (!chosen)
        return {};
    return {firstOf(endpoints, *chosen, NmosFormat::Essence::Audio),
            firstOf(endpoints, *chosen, NmosFormat::Essence::Data)};
}

} // namespace EndpointRules
