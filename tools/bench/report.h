#pragma once

#include "benchresults.h"
#include "goals.h"

#include <QList>
#include <QPair>
#include <QTextStream>

struct BenchConfig;

// The measurements as Markdown tables.
namespace Report {

// The run against every goal, met or not; first in the report.
void goals(QTextStream &out, const Goals &goals);

void plants(QTextStream &out, const BenchConfig &config, double roundTripMs,
            const QList<QPair<PlantLayout, PlantResult>> &plants);
void registry(QTextStream &out,
              const QList<QPair<RegistryPlantLayout, RegistryPlantResult>> &plants);
// Peak and settled memory per registry plant size, with the bytes each resource costs.
void registryMemory(QTextStream &out,
                    const QList<QPair<RegistryPlantLayout, RegistryPlantResult>> &plants);
void hostileRegistry(QTextStream &out, const HostileRegistryResult &result);
void connects(QTextStream &out, double roundTripMs, const QList<ConnectResult> &connects);
void startup(QTextStream &out, const StartupResult &startup);
void salvo(QTextStream &out, double roundTripMs, const SalvoLayout &layout,
           const SalvoResult &result);

} // namespace Report
