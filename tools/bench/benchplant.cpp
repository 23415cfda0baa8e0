/*
 * Runs one simulated plant against a fresh window and records how its entries arrive. A
 * ListingWatch decides when the listing is over, the monitor supplies gaps, memory and
 * descriptors, and PlantAnalysis adds what the simulator's log shows. All times count from one t0,
 * taken just before the simulator starts.
 */
#include "bench.h"

#include "listingwatch.h"
#include "plantanalysis.h"
#include "simlog.h"
#include "simprocess.h"
#include "wait.h"
#include "watchdog.h"
#include "windowdriver.h"

#include <QWidget>

namespace {
// A plant that lists nothing new for this long is over.
constexpr qint64 stallUs = 30'000'000;
} // namespace

PlantResult Bench::runPlant(const PlantLayout &layout)
{
    // One slack more than the wait below, so that wait runs out before the watchdog does.
    Watchdog::instance().arm(layout.timeoutS + 2 * slackS, layout.name);
    PlantResult result;
    // Each endpoint is expected once in both lists: 100 nodes of 4 endpoints make 800 entries.
    result.expected = 2 * layout.nodes * layout.endpoints;
    const std::unique_ptr<QWidget> window = newWindow();
    WindowDriver driver(window.get());
    if (!driver.isValid()) {
        result.note = QStringLiteral("the window lacks its named lists or Connect button");
        return result;
    }
    // After the window is built, so that building it does not count as a gap.
    monitor.reset();
    SimProcess sim(config.simulator, logPath(layout.prefix));
    const qint64 t0 = SimLog::nowUs();
    QString error;
    if (!sim.start(plantArguments(layout), layout.nodes, &error)) {
        result.note = error;
        return result;
    }

    ListingWatch listing(driver, result.expected, t0, layout.timeoutS, stallUs);
    bool over = false;
    // Runs inside whatever wait the application is in; the kill ends its waits for nodes.
    Wait::until(
        [&] {
            // Keeps the kill to a single call, however often the condition is checked again.
            if (over)
                return true;
            over = listing.over();
            if (over && !listing.complete()) {
                result.peakRssMb = GuiMonitor::peakRssMb();
                sim.kill();
            }
            return over;
        },
        (layout.timeoutS + slackS) * 1000);
    result.listed = listing.listed();
    result.complete = listing.complete();
    result.note = listing.note();
    result.largestGapMs = monitor.largestGapMs();
    // Still 0 unless the plant was cut short, where the peak was read before the kill.
    if (result.peakRssMb == 0)
        result.peakRssMb = GuiMonitor::peakRssMb();
    result.peakDescriptors = monitor.peakDescriptors();
    for (const qint64 listedAt : driver.entryTimes())
        result.lastEntryS = std::max(result.lastEntryS, SimLog::seconds(listedAt - t0));

    const QList<SimLogLine> lines = sim.log();
    PlantAnalysis::fromLog(layout, lines, t0, {rttMs, config.requiredRequests, config.concurrency},
                           &result);
    // Needs the entry times as well as the log, to set the other nodes' entries against the slow
    // one.
    if (layout.slowNode > 0)
        PlantAnalysis::slowNode(layout, lines, driver.entryTimes(), t0, &result);
    sim.stop();
    return result;
}
