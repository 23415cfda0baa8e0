#pragma once

#include "nmos/plantsnapshot.h"
#include "nmos/queryresource.h"
#include "nmos/registryentries.h"

#include <QSet>
#include <QVector>

// The registry's resources of these kinds as plant records, replacing what the plant held of
// them.
PlantDelta registryPlantDelta(const RegistryResources &resources,
                              const QSet<QueryResourceType> &types);
// One grain's changes as plant records.
PlantDelta registryPlantDelta(QueryResourceType type, const QVector<ResourceChange> &changes);
