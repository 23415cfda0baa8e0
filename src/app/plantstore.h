#pragma once

#include "nmos/plantsource.h"

#include <QHash>
#include <QList>
#include <QSet>

// A plant that is told its changes, such as a registry's listings and grains. A large change
// (a registry's whole plant) is taken in over several event-loop turns, a bounded number of
// records per turn, so that the window never stalls for long; later changes wait their turn.
class PlantStore : public PlantSource
{
    Q_OBJECT

public:
    static constexpr int recordsPerTurn = 16000;

    using PlantSource::PlantSource;

    const PlantSnapshot &snapshot() const override { return records; }
    void apply(const PlantDelta &delta);
    // A plant read elsewhere as a whole, in place of these records. Taken at once by an empty
    // store, which then shares its records and tells of a whole change.
    void adopt(const PlantSnapshot &plant);

private:
    struct Slice
    {
        PlantDelta part;
        // For the first slice of a change that replaces kinds of records: every id of those
        // kinds that the whole change puts; the others go when the slice is taken in.
        QHash<QueryResourceType, QSet<QString>> replacing;
    };
    void split(const PlantDelta &delta);
    void takeNext();
    void take(Slice slice);

    PlantSnapshot records;
    QList<Slice> waiting;
};
