/*
 * Measures how the window and its registry reader bear a registry that misbehaves, in two
 * independent runs against a simulator of two nodes each. The first floods the window with grains
 * and counts, from the simulator's log, the requests that reach the node shown in the receiver
 * row. The second reads a list without an end through a QueryPager and takes the time and the
 * bytes until the pager finishes. Each run has its own simulator in its own scope, and a failure
 * is left as a note in the result, so a failed storm does not keep the endless list from being
 * read.
 */
#include "bench.h"

#include "simlog.h"
#include "simprocess.h"
#include "wait.h"
#include "watchdog.h"
#include "windowdriver.h"

#include "nmos/querypager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int registryStartTimeoutMs = 30000;
constexpr int listedTimeoutMs = 20000;
constexpr int statusTimeoutMs = 10000;
// Long enough for a pace of one a second to show as such.
constexpr int stormMs = 10000;
// Half of a one-second pace, which puts the ends of the counted window midway between two reads.
constexpr int stormOffsetMs = 500;
constexpr int endlessTimeoutMs = 60000;

// Bytes this process has read through read(2) and its kin, sockets included.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // Read in one go, because files under /proc report a size of 0 and cannot be walked by their
    // size.
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Both runs share these arguments and differ in the name prefix and the one switch that makes the
// registry misbehave. The 2 nodes are also the count that both callers give to sim.start.
QStringList registryArguments(const QString &prefix, const QString &hostile)
{
    return {QStringLiteral("--nodes"),
            QStringLiteral("2"),
            QStringLiteral("--port"),
            QStringLiteral("0"),
            QStringLiteral("--name"),
            prefix,
            QStringLiteral("--no-announce"),
            QStringLiteral("--registry"),
            QStringLiteral("0"),
            QStringLiteral("--control"),
            QStringLiteral("0"),
            hostile};
}

} // namespace

HostileRegistryResult Bench::runHostileRegistry()
{
    // The sum covers every long wait below one after the other: 160 s by the constants above, plus
    // the slack. A new wait or a longer timeout must be added here too.
    Watchdog::instance().arm((2 * registryStartTimeoutMs + listedTimeoutMs + statusTimeoutMs
                              + stormMs + endlessTimeoutMs)
                                     / 1000
                                 + 2 * slackS,
                             QStringLiteral("hostile registry"));
    HostileRegistryResult result;

    // Grains about the first receiver as fast as the window's socket takes them; the
    // receiver row shows that receiver's node.
    {
        // Declared before the window, so the window is destroyed first and does not see its
        // registry vanish.
        SimProcess sim(config.simulator, logPath(QStringLiteral("storm")));
        QString error;
        QStringList arguments
            = registryArguments(QStringLiteral("storm"), QStringLiteral("--registry-grain-storm"));
        arguments << endpointArguments(1);
        if (!sim.start(arguments, 2, &error) || !sim.awaitRegistry(registryStartTimeoutMs)) {
            // An empty error means that the process came up but its registry did not answer in
            // time, hence the general text.
            result.stormNote
                = error.isEmpty() ? QStringLiteral("the simulator did not start") : error;
        } else {
            const std::unique_ptr<QWidget> window
                = newWindow({{QStringLiteral("registryUrl"), sim.registryUrl()}});
            WindowDriver driver(window.get());
            const QString stormed = QStringLiteral("storm-1");
            // Both nodes must have entries before they can be chosen. The stormed one goes second,
            // as the receiver.
            if (!Wait::until(
                    [&] {
                        return driver.listedOf(stormed) > 0
                            && driver.listedOf(QStringLiteral("storm-2")) > 0;
                    },
                    listedTimeoutMs)
                || !driver.chooseNodes(QStringLiteral("storm-2"), stormed)) {
                result.stormNote = QStringLiteral("the two nodes were not listed");
            } else {
                // The outcome is not checked: without a status the count goes ahead after the
                // timeout, and the note then shows an empty status.
                Wait::until([&] { return !driver.receiverStatus().isEmpty(); }, statusTimeoutMs);
                // The status comes right after a read: a window that began with it would count
                // one read at each end.
                Wait::settle(stormOffsetMs);
                const qint64 fromUs = SimLog::nowUs();
                Wait::settle(stormMs);
                const qint64 toUs = SimLog::nowUs();
                int requests = 0;
                qint64 previousUs = -1;
                // Counts requests to the stormed node from fromUs up to but not including toUs.
                // The shortest gap starts with the second request: arrivals at 0.2, 1.3 and 2.3 s
                // have gaps of 1100 and 1000 ms, and 1000 is kept. With fewer than two requests it
                // stays unset.
                for (const SimLogLine &line : sim.log()) {
                    if (!line.isRequest() || line.node != stormed || line.us < fromUs
                        || line.us >= toUs)
                        continue;
                    ++requests;
                    if (previousUs >= 0)
                        result.stormShortestGapMs = result.stormShortestGapMs < 0
                            ? (line.us - previousUs) / 1e3
                            : std::min(result.stormShortestGapMs, (line.us - previousUs) / 1e3);
                    previousUs = line.us;
                }
                // Divides by the time that really passed, since the wait may last a little longer
                // than stormMs.
                result.stormSeconds = (toUs - fromUs) / 1e6;
                result.stormRequestsPerS = requests / result.stormSeconds;
                result.stormNote = QStringLiteral("receiver row \"%1\", status \"%2\"")
                                       .arg(driver.receiverText(), driver.receiverStatus());
            }
        }
    }

    // A list that never ends, read as the window's reader reads a registry's pages.
    {
        SimProcess sim(config.simulator, logPath(QStringLiteral("endless")));
        QString error;
        if (!sim.start(registryArguments(QStringLiteral("endless"),
                                         QStringLiteral("--registry-endless-pages")),
                       2, &error)
            || !sim.awaitRegistry(registryStartTimeoutMs)) {
            result.endlessNote
                = error.isEmpty() ? QStringLiteral("the simulator did not start") : error;
            return result;
        }
        QNetworkAccessManager manager;
        const QueryLimits limits;
        // Taken from the same limits the pager gets, so the bytes are later compared with the
        // limit that was in force.
        result.endlessLimit = limits.maxPageBytes;
        QueryPager pager(&manager, QUrl(sim.registryUrl()), QueryResourceType::Senders, limits);
        bool finished = false;
        QueryListing listing;
        // Copies the listing, because its problem text is read only after the wait has ended.
        QObject::connect(&pager, &QueryPager::finished, &pager, [&](const QueryListing &done) {
            listing = done;
            finished = true;
        });
        // Taken just before the start, so that what the process read earlier is not counted for
        // the page.
        const qint64 before = bytesRead();
        QElapsedTimer clock;
        clock.start();
        pager.start();
        // On a timeout the method returns before the time and the bytes are filled in; only the
        // note tells what happened.
        if (!Wait::until([&] { return finished; }, endlessTimeoutMs)) {
            result.endlessNote
                = QStringLiteral("not refused within %1 s").arg(endlessTimeoutMs / 1000);
            return result;
        }
        result.endlessMs = clock.elapsed();
        result.endlessBytes = bytesRead() - before;
        result.endlessMessage = listing.problem;
    }
    return result;
}
