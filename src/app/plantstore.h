#pragma once

#include "nmos/plantsource.h"

// A plant that is told its changes, such as a registry's listings and grains.
class PlantStore : public PlantSource
{
    Q_OBJECT

public:
    using PlantSource::PlantSource;

    const PlantSnapshot &snapshot() const override { return records; }
    void apply(const PlantDelta &delta);

private:
    PlantSnapshot records;
};
