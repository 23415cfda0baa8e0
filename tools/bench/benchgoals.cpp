/*
 * Turns the measurements of a finished run into rows of goals. goalsOf goes through the results
 * section by section and hands each to a function here, which builds the row's name, works out its
 * value and adds it to the one shared Goals, with a limit or as plain information. Nothing is
 * measured at this stage. Where a function finds that a value could not be taken, it passes -1 in
 * its place, so that a failed measurement does not turn into a small and therefore good-looking
 * number.
 */
#include "benchgoals.h"

#include <algorithm>

namespace {

// A negative part stands for a missing measurement and gives -1, as does a whole of zero or less,
// which also rules out a division by zero. A part of 0 is a real value: 0 over 500 gives 0, and
// 550 over 500 gives 1.1.
double ratioOf(double part, double whole)
{
    return part < 0 || whole <= 0 ? -1 : part / whole;
}

void startup(Goals &goals, const StartupResult &startup)
{
    goals.atMost(QStringLiteral("start-up: the main window / the same-look window, to the "
                                "finished first frame"),
                 ratioOf(startup.window.shownMs, startup.sameLook.shownMs), 1.1,
                 QStringLiteral("x"));
    // Has no limit to meet; a ratio that could not be taken is printed as -1.00x.
    goals.info(QStringLiteral("start-up: the main window / a minimal QMainWindow, to the finished "
                              "first frame"),
               QString::number(ratioOf(startup.window.shownMs, startup.minimal.shownMs), 'f', 2)
                   + QLatin1Char('x'));
}

void discovery(Goals &goals, const PlantLayout &layout, const PlantResult &r)
{
    const QString plant = layout.name + QStringLiteral(": ");
    // Without a slow node the time of the last entry is held against the floor. With one, the
    // longest hold is judged instead.
    if (layout.slowNode == 0) {
        goals.atMost(plant + QStringLiteral("last entry / floor"),
                     r.complete ? ratioOf(r.lastEntryS, r.floorS) : -1, 1.5, QStringLiteral("x"));
    } else {
        const double holdShare = 0.9;
        // With a delay of 5000 ms, a hold of 4.5 s or more counts as a delay. The product starts
        // with a double, so the division by 1000 keeps its fraction.
        const bool delays = r.longestHoldS >= holdShare * layout.slowDelayMs / 1000;
        // An incomplete plant gets false here however short its longest hold was.
        goals.holds(plant + QStringLiteral("the slow node delays no other node's entries"),
                    QStringLiteral("no hold of 90 % of its delay"),
                    QStringLiteral("longest hold %1 s").arg(r.longestHoldS, 0, 'f', 2),
                    r.complete && !delays);
    }
    goals.atMost(plant + QStringLiteral("largest GUI gap"), r.largestGapMs, 50,
                 QStringLiteral("ms"), 0);
    // Expected entries are twice the nodes times the endpoints, so 400 nodes of 10 endpoints reach
    // this size. Plants of another size get no memory goal, as the limit is meant for this count
    // alone.
    if (r.expected == 8000)
        goals.atMost(plant + QStringLiteral("peak RSS for 8,000 entries"), r.peakRssMb, 80,
                     QStringLiteral("MB"), 0);
    goals.atMost(plant + QStringLiteral("open descriptors"), r.peakDescriptors, 256, QString(), 0);
}

void connect(Goals &goals, double roundTripMs, const ConnectResult &c)
{
    const QString name = QStringLiteral("connect, %1, %2 ms: ").arg(c.name).arg(c.delayMs);
    // The divisor is the time the requests take one after another: 10 requests at a delay of 100
    // ms and a round trip of 2 ms make 1020 ms, so a wall time of 1224 ms is a ratio of 1.2. A
    // delayed connect whose entriesAtClick is negative gets no such row.
    if (c.delayMs == 0 || c.entriesAtClick >= 0)
        goals.atMost(name + QStringLiteral("wall / (requests x (delay + round trip))"),
                     ratioOf(c.wallMs, c.requests * (c.delayMs + roundTripMs)), 1.2,
                     QStringLiteral("x"));
    // A connect without a wall time passes -1, since the few requests it got through would
    // otherwise look like a low count.
    goals.atMost(name + QStringLiteral("requests"), c.wallMs < 0 ? -1 : c.requests, 12, QString(),
                 0);
}

void registry(Goals &goals, const RegistryPlantLayout &layout, const RegistryPlantResult &r)
{
    const QString plant = QStringLiteral("registry %1: ").arg(layout.name);
    // In an incomplete plant lastEntryS is only the time of the last entry that did come, so it
    // must not be used as the time for all.
    goals.atMost(plant + QStringLiteral("all listed"), r.complete ? r.lastEntryS : -1, 3,
                 QStringLiteral("s"));
    goals.atMost(plant + QStringLiteral("largest GUI gap"), r.largestGapMs, 50,
                 QStringLiteral("ms"), 0);
    goals.atMost(plant + QStringLiteral("outside patch shown"), r.patchShownMs, 1000,
                 QStringLiteral("ms"), 0);
    goals.atMost(plant + QStringLiteral("new node shown"), r.nodeShownMs, 1000,
                 QStringLiteral("ms"), 0);
    // Both memory limits belong to this plant size; other sizes are not held to them.
    if (layout.nodes == 5000) {
        goals.atMost(plant + QStringLiteral("peak RSS until settled"), r.settledPeakRssMb, 300,
                     QStringLiteral("MB"), 0);
        goals.atMost(plant + QStringLiteral("settled RSS"), r.settledRssMb, 200,
                     QStringLiteral("MB"), 0);
    }
    // The plant window, opened once the window has settled.
    goals.atMost(plant + QStringLiteral("plant window rows shown"), r.plantShownMs, 300,
                 QStringLiteral("ms"), 0);
    goals.atMost(plant + QStringLiteral("plant window filter keystroke"), r.filterKeystrokeMs, 50,
                 QStringLiteral("ms"), 0);
    // measurePlantWindow fills in the added memory only after the rows have shown, so plantShownMs
    // decides whether the figure means anything.
    goals.atMost(plant + QStringLiteral("plant window added memory"),
                 r.plantShownMs < 0 ? -1 : r.plantAddedMb, 60, QStringLiteral("MB"), 0);
    // The gaps of the outside patch and of the added node are taken as separate phases, both with
    // the plant window open; the longer one counts.
    goals.atMost(plant + QStringLiteral("GUI gap while grains flow, plant window open"),
                 std::max(r.patchGapMs, r.nodeGapMs), 50, QStringLiteral("ms"), 0);
}

void hostile(Goals &goals, const HostileRegistryResult &r)
{
    goals.atMost(
        QStringLiteral("hostile registry: requests a second to a node under a grain storm"),
        r.stormRequestsPerS, 1, QStringLiteral("/s"));
    // Converted to double before dividing: 1050 bytes against a limit of 1000 must give 1.05,
    // where whole numbers would give 1 and hide the excess.
    const double times = r.endlessLimit > 0 && r.endlessBytes >= 0
        ? double(r.endlessBytes) / double(r.endlessLimit)
        : -1;
    goals.atMost(QStringLiteral("hostile registry: bytes read of an endless page / its limit"),
                 times, 1.1, QStringLiteral("x"), 3);
}

void salvo(Goals &goals, double roundTripMs, const SalvoLayout &layout, const SalvoResult &r)
{
    const QString row = QStringLiteral("salvo of %1 routes over %2 devices, %3 ms a reply: ")
                            .arg(r.routes)
                            .arg(layout.receiverDevices)
                            .arg(layout.delayMs);
    const double ratio
        = r.recallMs < 0 ? -1 : ratioOf(r.recallMs, salvoFloorMs(layout, r, roundTripMs));
    // Without a recall time the requests counted so far are no total, so they are dropped as well.
    const int requests = r.recallMs < 0 ? -1 : r.stagingRequests + r.sdpRequests;
    // A layout without goals still shows the same three figures, as information only.
    if (!layout.goals) {
        goals.info(row + QStringLiteral("recall / (devices / concurrency x round trip)"),
                   QString::number(ratio, 'f', 2) + QLatin1Char('x'));
        goals.info(row + QStringLiteral("requests"), QString::number(requests));
        goals.info(row + QStringLiteral("GUI gap"),
                   QString::number(r.guiGapMs, 'f', 0) + QStringLiteral(" ms"));
        return;
    }
    goals.atMost(row + QStringLiteral("recall / (devices / concurrency x round trip)"), ratio, 1.2,
                 QStringLiteral("x"));
    // The limit grows with the salvo: 10 receiver devices and 4 distinct senders allow 14
    // requests, staging and SDP taken together.
    goals.atMost(row + QStringLiteral("requests"), requests,
                 layout.receiverDevices + r.distinctSenders, QString(), 0);
    goals.atMost(row + QStringLiteral("GUI gap"), r.guiGapMs, 50, QStringLiteral("ms"), 0);
}

} // namespace

Goals goalsOf(const RunResults &run)
{
    Goals goals;
    // A section that was not run adds no row at all, which differs from one that ran and failed.
    if (run.startup)
        startup(goals, *run.startup);
    for (const auto &plant : run.plants)
        discovery(goals, plant.first, plant.second);
    for (const ConnectResult &c : run.connects)
        connect(goals, run.roundTripMs, c);
    for (const auto &plant : run.registries)
        registry(goals, plant.first, plant.second);
    if (run.hostile)
        hostile(goals, *run.hostile);
    for (const auto &taken : run.salvos)
        salvo(goals, run.roundTripMs, taken.first, taken.second);
    return goals;
}
