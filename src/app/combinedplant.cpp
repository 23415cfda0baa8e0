#include "app/combinedplant.h"

namespace {

template <typename Record>
void pick(const QSet<QString> &ids, const QHash<QString, Record> &first,
          const QHash<QString, Record> &second, QueryResourceType type, QVector<Record> *put,
          PlantDelta *delta)
{
    for (const QString &id : ids) {
        auto found = first.constFind(id);
        if (found != first.constEnd()) {
            put->append(*found);
            continue;
        }
        found = second.constFind(id);
        if (found != second.constEnd())
            put->append(*found);
        else
            delta->removed.append({type, id});
    }
}

bool isEmpty(const PlantSnapshot &plant)
{
    return plant.nodes().isEmpty() && plant.devices().isEmpty() && plant.flows().isEmpty()
        && plant.senders().isEmpty() && plant.receivers().isEmpty();
}

} // namespace

CombinedPlant::CombinedPlant(PlantSource *first, PlantSource *second, QObject *parent)
    : PlantSource(parent), first(first), second(second), shown(first)
{
    connect(first, &PlantSource::changed, this, &CombinedPlant::take);
    connect(second, &PlantSource::changed, this, &CombinedPlant::take);
    if (isEmpty(first->snapshot()))
        shown = second;
    if (!isEmpty(first->snapshot()) && !isEmpty(second->snapshot())) {
        merged = true;
        merge(everything());
    }
}

PlantChange CombinedPlant::everything() const
{
    PlantChange all;
    for (const PlantSource *source : {first, second}) {
        const PlantSnapshot &plant = source->snapshot();
        all.nodes.unite(QSet<QString>(plant.nodes().keyBegin(), plant.nodes().keyEnd()));
        all.devices.unite(QSet<QString>(plant.devices().keyBegin(), plant.devices().keyEnd()));
        all.flows.unite(QSet<QString>(plant.flows().keyBegin(), plant.flows().keyEnd()));
        all.senders.unite(QSet<QString>(plant.senders().keyBegin(), plant.senders().keyEnd()));
        all.receivers.unite(
            QSet<QString>(plant.receivers().keyBegin(), plant.receivers().keyEnd()));
    }
    return all;
}

void CombinedPlant::patched(const QSet<QString> &nodeIds)
{
    first->patched(nodeIds);
    second->patched(nodeIds);
}

void CombinedPlant::holdReads()
{
    first->holdReads();
    second->holdReads();
}

void CombinedPlant::releaseReads()
{
    first->releaseReads();
    second->releaseReads();
}

void CombinedPlant::take(const PlantChange &change)
{
    if (merged) {
        merge(change);
        return;
    }
    const auto *from = qobject_cast<const PlantSource *>(sender());
    const PlantSource *other = from == first ? second : first;
    if (isEmpty(other->snapshot())) {
        // What was shown before had no records: all of this source's are new.
        shown = from;
        emit changed(change);
        return;
    }
    if (isEmpty(from->snapshot())) {
        emit changed(change);
        return;
    }
    // Both hold records from now on: the plant becomes a copy of both.
    merged = true;
    merge(everything());
}

void CombinedPlant::merge(const PlantChange &change)
{
    const PlantSnapshot &a = first->snapshot();
    const PlantSnapshot &b = second->snapshot();
    PlantDelta delta;
    pick(change.nodes, a.nodes(), b.nodes(), QueryResourceType::Nodes, &delta.nodes, &delta);
    pick(change.devices, a.devices(), b.devices(), QueryResourceType::Devices, &delta.devices,
         &delta);
    pick(change.flows, a.flows(), b.flows(), QueryResourceType::Flows, &delta.flows, &delta);
    pick(change.senders, a.senders(), b.senders(), QueryResourceType::Senders, &delta.senders,
         &delta);
    pick(change.receivers, a.receivers(), b.receivers(), QueryResourceType::Receivers,
         &delta.receivers, &delta);
    const PlantChange applied = records.apply(delta);
    if (!applied.isEmpty())
        emit changed(applied);
}
