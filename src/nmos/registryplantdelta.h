#pragma once

#include "nmos/plantsnapshot.h"
#include "nmos/queryresource.h"

#include <QHash>
#include <QJsonObject>
#include <QVector>

// A registry's resources of these kinds as plant records, replacing what the plant held of
// them.
PlantDelta registryPlantDelta(const QHash<QueryResourceType, QVector<QJsonObject>> &lists);
// One grain's changes as plant records.
PlantDelta registryPlantDelta(QueryResourceType type, const QVector<ResourceChange> &changes);
