#include "bench.h"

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

PlantResult Bench::runPlant(const PlantSpec &spec)
{
    Watchdog::instance().arm(spec.timeoutS + 2 * slackS, spec.name);
    PlantResult result;
    result.expected = 2 * spec.nodes * spec.endpoints;
    const std::unique_ptr<QWidget> window = newWindow();
    WindowDriver driver(window.get());
    if (!driver.isValid()) {
        result.note = QStringLiteral("the window lacks its named lists or Connect button");
        return result;
    }
    monitor.reset();
    SimProcess sim(config.simulator, logPath(spec.prefix));
    const qint64 t0 = SimLog::nowUs();
    QString error;
    if (!sim.start(plantArguments(spec), spec.nodes, &error)) {
        result.note = error;
        return result;
    }

    qint64 lastProgress = t0;
    int lastListed = 0;
    bool over = false;
    // Runs inside whatever wait the application is in; the kill ends its waits for nodes.
    Wait::until(
        [&] {
            if (over)
                return true;
            const qint64 now = SimLog::nowUs();
            const int listed = driver.listed();
            if (listed != lastListed) {
                lastListed = listed;
                lastProgress = now;
            }
            result.listed = listed;
            result.complete = listed >= result.expected;
            if (result.complete)
                return over = true;
            if (now - t0 > spec.timeoutS * 1'000'000LL) {
                result.note = QStringLiteral("stopped after %1 s").arg(spec.timeoutS);
                over = true;
            } else if (now - lastProgress > stallUs) {
                result.note = QStringLiteral("nothing new for %1 s")
                                  .arg(SimLog::seconds(stallUs), 0, 'f', 0);
                over = true;
            }
            if (over) {
                result.peakRssMb = GuiMonitor::peakRssMb();
                sim.kill();
            }
            return over;
        },
        (spec.timeoutS + slackS) * 1000);
    result.largestGapMs = monitor.largestGapMs();
    if (result.peakRssMb == 0)
        result.peakRssMb = GuiMonitor::peakRssMb();
    result.peakDescriptors = monitor.peakDescriptors();
    for (const qint64 listedAt : driver.entryTimes())
        result.lastEntryS = std::max(result.lastEntryS, SimLog::seconds(listedAt - t0));

    const QList<SimLogLine> lines = sim.log();
    PlantAnalysis::fromLog(spec, lines, t0, {rttMs, config.requiredRequests, config.concurrency},
                           &result);
    if (spec.slowNode > 0)
        PlantAnalysis::slowNode(spec, lines, driver.entryTimes(), t0, &result);
    sim.stop();
    return result;
}
