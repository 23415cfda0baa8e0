#pragma once

#include "nmos/plantsource.h"

// Two sources as one plant: a record the first holds wins over the second's (a registry's
// over what the nodes' own APIs said of the same ids).
class CombinedPlant : public PlantSource
{
    Q_OBJECT

public:
    CombinedPlant(PlantSource *first, PlantSource *second, QObject *parent = nullptr);

    const PlantSnapshot &snapshot() const override { return records; }
    void patched(const QSet<QString> &nodeIds) override;

private:
    void take(const PlantChange &change);

    PlantSource *first;
    PlantSource *second;
    PlantSnapshot records;
};
