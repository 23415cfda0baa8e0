#include "app/plantstore.h"

void PlantStore::apply(const PlantDelta &delta)
{
    const PlantChange change = records.apply(delta);
    if (!change.isEmpty())
        emit changed(change);
}
