#pragma once

#include "nmos/plantsource.h"

// Two sources as one plant: a record the first holds wins over the second's (a registry's
// over what the nodes' own APIs said of the same ids). While only one of them holds records
// (a plant seen through a registry, or one without), that one's records are the plant's, with
// no copy of them.
class CombinedPlant : public PlantSource
{
    Q_OBJECT

public:
    CombinedPlant(PlantSource *first, PlantSource *second, QObject *parent = nullptr);

    const PlantSnapshot &snapshot() const override { return merged ? records : shown->snapshot(); }
    void patched(const QSet<QString> &nodeIds) override;
    void holdReads() override;
    void releaseReads() override;

private:
    void take(const PlantChange &change);
    void merge(const PlantChange &change);
    // Every id that either source holds.
    PlantChange everything() const;

    PlantSource *first;
    PlantSource *second;
    const PlantSource *shown; // while not merged
    bool merged = false;
    PlantSnapshot records; // once merged
};
