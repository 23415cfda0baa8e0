/*
 * Keeps the registry's resources by kind and works out, from each node snapshot, what was added,
 * changed or removed. Every update keeps the entries, the two timestamp indexes and the node's id
 * set in step, then reports all differences in one changed signal.
 */
#include "registrystore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

constexpr qint64 nanosecondsPerSecond = 1000000000;
// TAI ran 37 seconds ahead of UTC from 2017 on.
constexpr qint64 taiOffsetSeconds = 37;

QByteArray compact(const QJsonObject &json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace

RegistryStore::RegistryStore(QObject *parent) : QObject(parent)
{
    // Every kind gets its slot here, because the accessors below dereference find() without
    // testing for a missing one.
    for (ResourceKind kind : registryKinds)
        kinds.insert(kind, Kind());
}

const QHash<QString, RegistryStore::Entry> &RegistryStore::entries(ResourceKind kind) const
{
    return kinds.find(kind)->entries;
}

const QMap<qint64, QString> &RegistryStore::byCreation(ResourceKind kind) const
{
    return kinds.find(kind)->byCreation;
}

const QMap<qint64, QString> &RegistryStore::byUpdate(ResourceKind kind) const
{
    return kinds.find(kind)->byUpdate;
}

// The nanoseconds are not padded with zeros: 5 seconds and 7 nanoseconds give "5:7".
QString RegistryStore::timestampText(qint64 nanoseconds)
{
    return QStringLiteral("%1:%2")
        .arg(nanoseconds / nanosecondsPerSecond)
        .arg(nanoseconds % nanosecondsPerSecond);
}

qint64 RegistryStore::parseTimestamp(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return -1;
    bool secondsOk = false;
    bool nanosOk = false;
    const qint64 seconds = parts[0].toLongLong(&secondsOk);
    const qint64 nanos = parts[1].toLongLong(&nanosOk);
    if (!secondsOk || !nanosOk || seconds < 0 || nanos < 0 || nanos >= nanosecondsPerSecond
        || seconds > 1000000000000LL)
        return -1;
    return seconds * nanosecondsPerSecond + nanos;
}

qint64 RegistryStore::nextTimestamp()
{
    const qint64 now
        = (QDateTime::currentMSecsSinceEpoch() / 1000 + taiOffsetSeconds) * nanosecondsPerSecond
        + (QDateTime::currentMSecsSinceEpoch() % 1000) * 1000000;
    // Strictly rising, even when several resources arrive within one millisecond or the clock
    // steps back: after T comes T + 1. The indexes are maps keyed by timestamp, so a repeated
    // value would push another id out.
    lastTimestamp = std::max(now, lastTimestamp + 1);
    return lastTimestamp;
}

void RegistryStore::update(const SimNode *node, ResourceKind kind, const QJsonArray &resources)
{
    Kind &store = kinds[kind];
    QJsonArray events;
    QSet<QString> present;
    for (const QJsonValue &value : resources) {
        const QJsonObject post = value.toObject();
        const QString id = post.value(QLatin1String("id")).toString();
        present.insert(id);
        auto existing = store.entries.find(id);
        if (existing == store.entries.end()) {
            const qint64 stamp = nextTimestamp();
            store.entries.insert(id, Entry {post, compact(post), stamp, stamp});
            store.byCreation.insert(stamp, id);
            store.byUpdate.insert(stamp, id);
            events.append(
                QJsonObject {{QStringLiteral("path"), id}, {QStringLiteral("post"), post}});
        } else if (existing->json != post) {
            // Built before the entry is overwritten, as "pre" needs the old JSON.
            events.append(QJsonObject {{QStringLiteral("path"), id},
                                       {QStringLiteral("pre"), existing->json},
                                       {QStringLiteral("post"), post}});
            // The old timestamp is the index key, so it has to be removed before updated changes.
            // The creation time stays, and with it the place in creation order.
            store.byUpdate.remove(existing->updated);
            existing->updated = nextTimestamp();
            existing->json = post;
            existing->text = compact(post);
            store.byUpdate.insert(existing->updated, id);
        }
    }
    // A node seen for the first time gets an empty set, so nothing is removed for it.
    QSet<QString> &held = store.idsByNode[node];
    for (const QString &id : qAsConst(held)) {
        if (present.contains(id))
            continue;
        // If the node held a and b and the snapshot has only b, a is taken out here and reported
        // with "pre" alone. An empty snapshot removes all the node held of this kind.
        const Entry gone = store.entries.take(id);
        store.byCreation.remove(gone.created);
        store.byUpdate.remove(gone.updated);
        events.append(
            QJsonObject {{QStringLiteral("path"), id}, {QStringLiteral("pre"), gone.json}});
    }
    held = present;
    // Emitted last, so that receivers reading the store find the new state.
    if (!events.isEmpty())
        emit changed(kind, events);
}
