/*
 * Presents two plant sources as one. Until both hold records, snapshot() hands out the shown
 * source's own snapshot and changes are passed on as they come. Once both do, merged turns true
 * and stays so: each change is then worked out by id against both snapshots, applied to records
 * and announced as what apply() returned. Patches and read holds go to both sources alike.
 */
#include "app/combinedplant.h"

namespace {

// An id is sought in first, then in second, and counts as removed only when neither has it. A
// record that leaves first while second still holds it is therefore replaced by second's.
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

} // namespace

CombinedPlant::CombinedPlant(PlantSource *first, PlantSource *second, QObject *parent)
    : PlantSource(parent), first(first), second(second), shown(first)
{
    connect(first, &PlantSource::changed, this, &CombinedPlant::take);
    connect(second, &PlantSource::changed, this, &CombinedPlant::take);
    if (first->snapshot().isEmpty())
        shown = second;
    // Records that came in before the connections above were made raise no signal here, so two
    // sources already filled are merged at once.
    if (!first->snapshot().isEmpty() && !second->snapshot().isEmpty()) {
        merged = true;
        merge(everything());
    }
}

PlantChange CombinedPlant::everything() const
{
    PlantChange all = first->snapshot().everything();
    all.unite(second->snapshot().everything());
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
        if (!change.whole) {
            merge(change);
            return;
        }
        // What either holds, and what went from both.
        PlantChange all = everything();
        // An id left only in records is found in neither source by pick(), which turns it into a
        // removal.
        all.unite(records.everything());
        merge(all);
        return;
    }
    // Tells the two connections apart, so this slot has to be reached through a source's signal.
    const auto *from = qobject_cast<const PlantSource *>(sender());
    const PlantSource *other = from == first ? second : first;
    if (other->snapshot().isEmpty()) {
        // What was shown before had no records: all of this source's are new.
        shown = from;
        emit changed(change);
        return;
    }
    if (from->snapshot().isEmpty()) {
        emit changed(change);
        return;
    }
    // Both hold records from now on: the plant becomes a copy of both.
    merged = true;
    merge(everything());
}

// The change only names ids; the records are read from the sources' present snapshots, whichever
// source raised it.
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
