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

QString listedLabel(const QString &id, const QString &label)
{
    return label.isEmpty() ? id : label;
}

QStringList listedLabels(const QStringList &ids, const QStringList &labels)
{
    QStringList listed;
    QHash<QString, int> uses;
    for (int i = 0; i < ids.size(); ++i) {
        listed.append(listedLabel(ids.at(i), labels.at(i)));
        ++uses[listed.last()];
    }
    QHash<QString, int> shortUses;
    for (int i = 0; i < listed.size(); ++i) {
        if (uses.value(listed.at(i)) > 1) {
            listed[i] += QLatin1String(" [") + ids.at(i).right(shortIdLength) + QLatin1Char(']');
            ++shortUses[listed.at(i)];
        }
    }
    for (int i = 0; i < listed.size(); ++i) {
        if (shortUses.value(listed.at(i)) > 1)
            listed[i] = listed.at(i).left(listed.at(i).size() - shortIdLength - 1) + ids.at(i)
                + QLatin1Char(']');
    }
    return listed;
}

QVector<Entry> videoEntries(const QVector<EndpointResource> &endpoints)
{
    QVector<Entry> entries;
    QStringList ids;
    QStringList labels;
    for (const EndpointResource &endpoint : endpoints) {
        if (endpoint.essence != NmosFormat::Essence::Video)
            continue;
        entries.append(Entry {&endpoint, QString()});
        ids.append(endpoint.id);
        labels.append(endpoint.label);
    }
    const QStringList listed = listedLabels(ids, labels);
    for (int i = 0; i < entries.size(); ++i)
        entries[i].label = listed.at(i);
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
