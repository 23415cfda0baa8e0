#pragma once

#include "benchresults.h"
#include "simlog.h"

#include <QHash>
#include <QList>

// What a plant's request log and entry times tell.
namespace PlantAnalysis {

struct Cost
{
    double roundTripMs = 0;
    int requiredRequests = 4; // per node
    int concurrency = 1; // requests in flight
};

// Announcements, the floor and the requests per node, with t0 the simulator's start.
void fromLog(const PlantLayout &layout, const QList<SimLogLine> &lines, qint64 t0, const Cost &cost,
             PlantResult *result);
// How long the slow node held the other nodes' entries; entryTimes by entry text.
void slowNode(const PlantLayout &layout, const QList<SimLogLine> &lines,
              const QHash<QString, qint64> &entryTimes, qint64 t0, PlantResult *result);

} // namespace PlantAnalysis
