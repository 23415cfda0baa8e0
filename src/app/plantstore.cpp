/*
 * Holds the plant's records and feeds changes into them in portions, so that a large delta does
 * not block the event loop. apply() takes a small delta at once, or has split() queue it as slices
 * that takeNext() works off one per turn. Both ways end in take(), which updates the records and
 * emits changed() if anything differed. adopt() puts a whole snapshot in, directly when the store
 * is empty and otherwise as a delta replacing every type.
 */
#include "app/plantstore.h"

#include <QTimer>

namespace {

int sizeOf(const PlantDelta &delta)
{
    return delta.nodes.size() + delta.devices.size() + delta.flows.size() + delta.senders.size()
        + delta.receivers.size() + delta.removed.size();
}

template <typename Record> void listIds(const QVector<Record> &records, QSet<QString> *ids)
{
    for (const Record &record : records)
        ids->insert(record.id);
}

// Holding A, B and C with A and C listed adds a removal for B.
template <typename Record>
void dropUnlisted(const QHash<QString, Record> &held, QueryResourceType type,
                  const QSet<QString> &listed, PlantDelta *delta)
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (!listed.contains(it.key()))
            delta->removed.append({type, it.key()});
    }
}

} // namespace

void PlantStore::apply(const PlantDelta &delta)
{
    // Even a small delta queues behind waiting slices, as overtaking them would let older records
    // overwrite newer ones.
    if (waiting.isEmpty() && sizeOf(delta) <= recordsPerTurn) {
        take({delta, {}});
        return;
    }
    // Started only for an empty queue; otherwise takeNext() keeps itself going. It cannot fire
    // before split() has filled the queue.
    if (waiting.isEmpty())
        QTimer::singleShot(0, this, &PlantStore::takeNext);
    split(delta);
}

void PlantStore::adopt(const PlantSnapshot &plant)
{
    if (waiting.isEmpty() && records.isEmpty()) {
        records = plant;
        if (!records.isEmpty()) {
            PlantChange change;
            change.whole = true;
            emit changed(change);
        }
        return;
    }
    PlantDelta delta;
    const QVector<QueryResourceType> &types = allQueryResourceTypes();
    delta.replaced = QSet<QueryResourceType>(types.cbegin(), types.cend());
    delta.nodes = plant.nodes().values().toVector();
    delta.devices = plant.devices().values().toVector();
    delta.flows = plant.flows().values().toVector();
    delta.senders = plant.senders().values().toVector();
    delta.receivers = plant.receivers().values().toVector();
    apply(delta);
}

void PlantStore::split(const PlantDelta &delta)
{
    Slice first;
    first.part.removed = delta.removed;
    for (QueryResourceType type : delta.replaced) {
        // The entry is created even when the delta lists no record of the type, which makes take()
        // drop all that are held. The ids come from the whole delta, since a single slice would
        // make the others' records look unlisted.
        QSet<QString> &ids = first.replacing[type];
        switch (type) {
        case QueryResourceType::Nodes:
            listIds(delta.nodes, &ids);
            break;
        case QueryResourceType::Devices:
            listIds(delta.devices, &ids);
            break;
        case QueryResourceType::Flows:
            listIds(delta.flows, &ids);
            break;
        case QueryResourceType::Senders:
            listIds(delta.senders, &ids);
            break;
        case QueryResourceType::Receivers:
            listIds(delta.receivers, &ids);
            break;
        }
    }
    // Nodes, devices and flows first: the endpoints' rows name them.
    waiting.append(first);
    const auto slice = [this](auto &&member, const auto &records) {
        // At 100 records per turn, 250 nodes would give slices of 100, 100 and 50.
        for (int at = 0; at < records.size(); at += recordsPerTurn) {
            Slice next;
            (next.part.*member) = records.mid(at, recordsPerTurn);
            waiting.append(next);
        }
    };
    slice(&PlantDelta::nodes, delta.nodes);
    slice(&PlantDelta::devices, delta.devices);
    slice(&PlantDelta::flows, delta.flows);
    slice(&PlantDelta::senders, delta.senders);
    slice(&PlantDelta::receivers, delta.receivers);
}

void PlantStore::takeNext()
{
    // A second timer can be pending when a changed() listener calls apply() during the last slice,
    // so the queue may be empty here.
    if (waiting.isEmpty())
        return;
    take(waiting.takeFirst());
    if (!waiting.isEmpty())
        QTimer::singleShot(0, this, &PlantStore::takeNext);
}

void PlantStore::take(Slice slice)
{
    // Compared with the records held now rather than when the delta was split, as earlier slices
    // may have added some since.
    for (auto it = slice.replacing.cbegin(); it != slice.replacing.cend(); ++it) {
        switch (it.key()) {
        case QueryResourceType::Nodes:
            dropUnlisted(records.nodes(), it.key(), it.value(), &slice.part);
            break;
        case QueryResourceType::Devices:
            dropUnlisted(records.devices(), it.key(), it.value(), &slice.part);
            break;
        case QueryResourceType::Flows:
            dropUnlisted(records.flows(), it.key(), it.value(), &slice.part);
            break;
        case QueryResourceType::Senders:
            dropUnlisted(records.senders(), it.key(), it.value(), &slice.part);
            break;
        case QueryResourceType::Receivers:
            dropUnlisted(records.receivers(), it.key(), it.value(), &slice.part);
            break;
        }
    }
    const PlantChange change = records.apply(slice.part);
    if (!change.isEmpty())
        emit changed(change);
}
