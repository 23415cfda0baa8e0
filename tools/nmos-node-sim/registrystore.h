#pragma once

#include "resourcekind.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

class SimNode;

// What a registry lists, in the order a node's resources are first registered.
constexpr ResourceKind registryKinds[]
    = {ResourceKind::Self, ResourceKind::Device, ResourceKind::Source,
       ResourceKind::Flow, ResourceKind::Sender, ResourceKind::Receiver};

// What the simulated registry holds: every resource of its nodes with a creation and an
// update timestamp, unique within each kind ("APIs - Query Parameters", Pagination), and
// the change events that a node's change brings. Fed with snapshots of the nodes'
// resources, so that it can serve from another thread than the nodes'.
class RegistryStore : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QJsonObject json;
        QByteArray text; // json, compact: pages and sync grains are written from it
        qint64 created = 0; // nanoseconds, TAI-like
        qint64 updated = 0;
    };

    explicit RegistryStore(QObject *parent = nullptr);

    // The node's resources of one kind as they are now: the differences to what the store
    // held of that node become change events. The node is only a key, never read.
    void update(const SimNode *node, ResourceKind kind, const QJsonArray &resources);

    const QHash<QString, Entry> &entries(ResourceKind kind) const;
    // The ids by timestamp in the chosen order.
    const QMap<qint64, QString> &byCreation(ResourceKind kind) const;
    const QMap<qint64, QString> &byUpdate(ResourceKind kind) const;

    static QString timestampText(qint64 nanoseconds);
    // "<seconds>:<nanoseconds>"; -1 when the text is no such timestamp.
    static qint64 parseTimestamp(const QString &text);

signals:
    // One event per changed resource: {"path", "pre"?, "post"?} as a grain carries them.
    void changed(ResourceKind kind, const QJsonArray &events);

private:
    struct Kind
    {
        QHash<QString, Entry> entries;
        QMap<qint64, QString> byCreation;
        QMap<qint64, QString> byUpdate;
        // The ids each node holds, so that a node's change looks only at its own.
        QHash<const SimNode *, QSet<QString>> idsByNode;
    };

    qint64 nextTimestamp();

    QHash<ResourceKind, Kind> kinds;
    qint64 lastTimestamp = 0;
};

inline uint qHash(ResourceKind kind, uint seed = 0)
{
    return ::qHash(int(kind), seed);
}
