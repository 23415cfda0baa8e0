/*
 * Writes the results of a benchmark run as Markdown, one section per function, to the stream the
 * caller passes. The functions measure nothing and keep no state, so they can be called in any
 * order; each writes its heading, a paragraph on how its figures were taken, and its table. Times
 * and sizes below zero stand for "not measured" and come out as a dash or as "never", through the
 * two helpers at the top or a check in the row. Some sections also judge their figures against
 * fixed limits, which are written both in the text and in the comparison and must be changed
 * together. Each table row has to stay on one line with as many cells as its header.
 */
#include "report.h"

#include "bench.h"

#include <algorithm>

namespace {

// A negative value marks a figure that was not measured and becomes "-"; 12.34 with one decimal
// becomes "12.3". The callers add the unit themselves, so a missing time reads "- ms".
QString number(double value, int decimals = 2)
{
    return value < 0 ? QStringLiteral("-") : QString::number(value, 'f', decimals);
}

// How many times whole goes into part, as "1.50x" for 3 and 2. An unmeasured part, or a whole that
// is zero or negative, gives "-", which also keeps a division by zero out of the tables.
QString ratio(double part, double whole)
{
    return part < 0 || whole <= 0 ? QStringLiteral("-") : number(part / whole) + QLatin1Char('x');
}

} // namespace

namespace Report {

// Prints the verdicts goalsOf() reached; nothing is judged here.
void goals(QTextStream &out, const Goals &goals)
{
    out << "### Goals\n\n"
        << goals.metCount() << " of " << goals.goalCount() << " goals met.\n\n"
        << "| row | goal | latest | verdict |\n|---|---|---|---|\n";
    for (const Goals::Row &row : goals.rows()) {
        // An empty goal marks a row that is shown without being judged, so it is tested first and
        // the row's met flag is then ignored.
        const QString verdict = row.goal.isEmpty() ? QStringLiteral("for information")
            : row.met                              ? QStringLiteral("met")
                                                   : QStringLiteral("**not met**");
        out << "| " << row.name << " | " << (row.goal.isEmpty() ? QStringLiteral("-") : row.goal)
            << " | " << row.latest << " | " << verdict << " |\n";
    }
    out << '\n';
}

// The rows take their floor and request counts from PlantAnalysis. The formula in the text
// describes PlantAnalysis::fromLog and has to change with it.
void plants(QTextStream &out, const BenchConfig &config, double roundTripMs,
            const QList<QPair<PlantLayout, PlantResult>> &plants)
{
    // The floor is the larger of two bounds. For 50 nodes announced at once, answering in 1 ms,
    // with R = 4 and C = 8, one node needs ceil(4/8) x 1 = 1 ms, while all the requests together
    // need 4/8 x 50 = 25 ms, so the floor is 25 ms. The first bound wins when a single node is
    // announced late or answers slowly.
    out << "### Discovery\n\n"
        << "Floor = max( max_i (A_i + ceil(R/C) T_i), min_i A_i + (R/C) sum_i T_i ): node i is "
           "announced at A_i (the simulator's log) and answers in T_i = round trip + its "
           "injected delay; R = "
        << config.requiredRequests
        << " requests per node (/senders, /flows, /receivers, /devices), C = " << config.concurrency
        << " in flight, round trip " << number(roundTripMs, 3)
        << " ms. Times from the simulator's start; GUI gap: the largest interval between the "
           "ticks of a 5 ms timer on the GUI thread.\n\n"
        << "| plant | listed / expected | last entry | floor | last entry / floor | largest GUI "
           "gap | peak RSS | open descriptors (max) | requests per node (mean / max) | note |\n"
        << "|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto &plant : plants) {
        const PlantResult &r = plant.second;
        QString note = r.note;
        // If the simulator announced too few nodes, the list could not become complete whatever
        // the window did, so the note says so. The leading space parts it from an earlier note and
        // is trimmed off when there is none.
        if (r.announced < plant.first.nodes)
            note += QStringLiteral(" %1 of %2 nodes announced")
                        .arg(r.announced)
                        .arg(plant.first.nodes);
        // An incomplete plant shows the time of the last entry that did come, but no ratio: the
        // floor is for listing every announced node, and a partial list would look faster than it
        // was.
        out << "| " << plant.first.name << " | " << r.listed << " / " << r.expected << " | "
            << (r.complete ? number(r.lastEntryS) + QStringLiteral(" s")
                           : QStringLiteral("never (last %1 s)").arg(number(r.lastEntryS)))
            << " | " << number(r.floorS) << " s | "
            << (r.complete ? ratio(r.lastEntryS, r.floorS) : QStringLiteral("-")) << " | "
            << number(r.largestGapMs, 0) << " ms | " << number(r.peakRssMb, 0) << " MB | "
            << r.peakDescriptors << " | " << number(r.requestsPerNode, 1) << " / "
            << r.maxRequestsPerNode << " | " << note.trimmed() << " |\n";
    }
    // A loop of its own, after the last row, because a paragraph between two rows would end the
    // Markdown table.
    for (const auto &plant : plants) {
        if (plant.first.slowNode == 0)
            continue;
        const PlantResult &r = plant.second;
        const double holdShare = 0.9;
        // The delay is in milliseconds and the hold in seconds. For a 2000 ms delay the limit is
        // 0.9 x 2000 / 1000 = 1.8 s: a gap of 1.9 s counts as delaying the others, one of 1.2 s
        // does not. The share is a double, so the division keeps its fraction.
        const bool delays = r.longestHoldS >= holdShare * plant.first.slowDelayMs / 1000;
        out << "\nSlow node (" << plant.first.name << "): " << r.slowRequestsWhileOthersPending
            << " of its requests came while other nodes' entries were still to be listed; the "
               "longest time from one of them to the next entry of another node was "
            << number(r.longestHoldS) << " s. Others' last entry " << number(r.othersLastS)
            << " s, the slow node's " << number(r.slowListedS) << " s. The slow node "
            << (delays ? "delays" : "does not delay")
            << " the others' entries (it does when that time reaches 90 % of its delay).\n";
    }
    out << '\n';
}

// Two tables over the same results: first listing, settling and the two outside changes, then the
// plant window opened in between. Both are written even if no plant is given, with their headers
// alone.
void registry(QTextStream &out,
              const QList<QPair<RegistryPlantLayout, RegistryPlantResult>> &plants)
{
    // The text stands once above all rows, so it quotes the first plant's quiet time; plants
    // printed together should share it. Whole seconds are enough: 3000 ms gives 3. The check for
    // an empty list guards first().
    const int quietS = plants.isEmpty() ? 0 : plants.first().first.quietMs / 1000;
    out << "### Registry\n\n"
        << "The nodes are not announced; the window is made with the simulator's Query API as "
           "its registry (settings key \"registryUrl\"), so the registry is chosen as it "
           "starts. Last entry: from the window's creation until every entry is in the boxes "
           "(stopped after the plant's bound, or 15 s without a change). Settled: from the "
           "window's creation until the later of the GUI thread's last stall over 50 ms before "
        << quietS
        << " s without one and the last 100 ms sample in which the window's process (all its "
           "threads) and the simulator together used over a tenth of a core before 1 s without "
           "one (2 minutes at most); the changes are made after it. Outside patch: "
           "from sending a PATCH of a listed receiver's staged parameters to its node's "
           "Connection API (activate_immediate) until the window's receiver status line "
           "changes. New node: from asking the simulator's control endpoint for one more node "
           "until both lists hold its entries. Largest GUI gap: while listing / until settled "
           "/ while the two entries are chosen (the window asks their nodes) / from the patch "
           "until it shows / while the new node is listed.\n\n"
        << "| plant | page limit | listed / expected | last entry | settled | largest GUI gap | "
           "peak / settled RSS | open descriptors (max) | outside patch shown | new node shown | "
           "note |\n"
        << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto &plant : plants) {
        const RegistryPlantResult &r = plant.second;
        QStringList notes;
        // Listing, the outside patch and the new node each leave their own note. Empty ones are
        // skipped so that no stray "; " appears, and simplified() below turns line breaks into
        // spaces, since a line break would cut the table row in two.
        for (const QString &note : {r.note, r.patchNote, r.nodeNote}) {
            if (!note.isEmpty())
                notes.append(note);
        }
        // Listing, settling, the patch and the new node can each fail on their own, so each has
        // its own "never" and the others still show. The five GUI gaps follow the order the text
        // above gives: listing, settling, choosing, patch, new node.
        out << "| " << plant.first.name << " | " << plant.first.pageLimit << " | " << r.listed
            << " / " << r.expected << " | "
            << (r.complete ? number(r.lastEntryS) + QStringLiteral(" s")
                           : QStringLiteral("never (last %1 s)").arg(number(r.lastEntryS)))
            << " | "
            << (r.settledS < 0 ? QStringLiteral("never")
                               : number(r.settledS) + QStringLiteral(" s"))
            << " | " << number(r.listingGapMs, 0) << " / " << number(r.settlingGapMs, 0) << " / "
            << number(r.choosingGapMs, 0) << " / " << number(r.patchGapMs, 0) << " / "
            << number(r.nodeGapMs, 0) << " ms | " << number(r.peakRssMb, 0) << " / "
            << number(r.settledRssMb, 0) << " MB | " << r.peakDescriptors << " | "
            << (r.patchShownMs < 0 ? QStringLiteral("never") : number(r.patchShownMs, 0) + " ms")
            << " | "
            << (r.nodeShownMs < 0 ? QStringLiteral("never") : number(r.nodeShownMs, 0) + " ms")
            << " | " << notes.join(QStringLiteral("; ")).simplified() << " |\n";
    }
    // The simulator's own start is told apart, as the times in the table count from the window's
    // creation.
    for (const auto &plant : plants)
        out << "\n"
            << plant.first.name << ": the simulator took " << number(plant.second.startS, 1)
            << " s to start.\n";
    // The limits named in the goals cell of this table are compared in the loop below, not in
    // goalsOf()'s rows printed at the top.
    out << "\n#### Plant window\n\n"
        << "Pressed once the window has settled, before the outside patch and the new node (so "
           "their GUI gaps above include it). Rows shown: from the press until both tables "
           "hold a row per receiver and sender of the plant and the window has painted; the "
           "rows show by their first column while their other texts are made (the note says "
           "when they were). Filter keystroke: the slowest of the keys of \"<prefix>-42\" "
           "typed one at a time once every text is made, and of clearing the field, each "
           "filtering both tables, with the events it left handled and the window repainted. "
           "Added memory: resident memory once every text is made less before the press. GUI "
           "gap: from the press until every text is made.\n\n"
        << "| plant | receiver rows | sender rows | rows shown | filter keystroke | added "
           "memory | largest GUI gap | goals | note |\n"
        << "|---|---|---|---|---|---|---|---|---|\n";
    for (const auto &plant : plants) {
        const RegistryPlantResult &r = plant.second;
        const auto met = [](bool yes) { return yes ? "met" : "missed"; };
        // The rows and keystroke goals first ask for a value of at least 0: an unmeasured -1 would
        // otherwise pass as "at most 300". Added memory is a difference of two readings and may
        // truly be negative, so its goal asks instead whether the rows were shown at all. Rows
        // shown after 280 ms with 45 MB added meet both goals; rows never shown miss both,
        // whatever the memory says.
        out << "| " << plant.first.name << " | " << r.plantReceiverRows << " / "
            << r.expectedReceivers << " | " << r.plantSenderRows << " | "
            << (r.plantShownMs < 0 ? QStringLiteral("never") : number(r.plantShownMs, 0) + " ms")
            << " | " << number(r.filterKeystrokeMs, 1) << " ms | " << number(r.plantAddedMb, 0)
            << " MB | " << number(r.plantOpenGapMs, 0) << " ms | rows within 300 ms "
            << met(r.plantShownMs >= 0 && r.plantShownMs <= 300) << ", keystroke within 50 ms "
            << met(r.filterKeystrokeMs >= 0 && r.filterKeystrokeMs <= 50) << ", at most 60 MB "
            << met(r.plantShownMs >= 0 && r.plantAddedMb <= 60)
            << ", grains' GUI gaps at most 50 ms " << met(std::max(r.patchGapMs, r.nodeGapMs) <= 50)
            << " | " << r.plantNote << " |\n";
    }
    out << '\n';
}

// Takes the same result type as registry() but prints the memory figures, with the peak read
// before the plant window is opened. The plants share one process, so each one's cost per resource
// is counted from its own starting size.
void registryMemory(QTextStream &out,
                    const QList<QPair<RegistryPlantLayout, RegistryPlantResult>> &plants)
{
    out << "### Registry memory\n\n"
        << "Registry plants as above, one after the other in this process. Peak: VmHWM from "
           "the window's creation (its peak reset then) until it has settled, before the plant "
           "window is opened; settled: VmRSS once the window has "
           "settled. Per resource: settled less the process's VmRSS before the window was "
           "made, over the resources the window reads (nodes, devices, senders, receivers and "
           "flows). Goals for 5,000 x 8: peak at most 300 MB, settled at most 200 MB, all "
           "listed within 2 s.\n\n"
        << "| plant | resources | last entry | peak RSS | settled RSS | bytes per resource |\n"
        << "|---|---|---|---|---|---|\n";
    for (const auto &plant : plants) {
        const RegistryPlantResult &r = plant.second;
        // Both conditions are needed: the settled size must have been read, and the resource count
        // is the divisor below. For a plant that never settled, size and cost per resource are
        // dashes while the peak is still shown.
        const bool settled = r.settledRssMb >= 0 && r.resources > 0;
        // Bytes per resource is the growth in MB turned into bytes and shared out: from 60 MB
        // before the window to 160 MB settled, with 100,000 resources, it is 100 x 1024 x 1024 /
        // 100,000, printed as 1049.
        out << "| " << plant.first.name << " | " << r.resources << " | "
            << (r.complete ? number(r.lastEntryS) + QStringLiteral(" s") : QStringLiteral("never"))
            << " | " << number(r.settledPeakRssMb, 0) << " MB | "
            << (settled ? number(r.settledRssMb, 0) + QStringLiteral(" MB") : QStringLiteral("-"))
            << " | "
            << (settled ? number((r.settledRssMb - r.startRssMb) * 1024 * 1024 / r.resources, 0)
                        : QStringLiteral("-"))
            << " |\n";
    }
    for (const auto &plant : plants) {
        const RegistryPlantResult &r = plant.second;
        // The limits are set for the plant of 5,000 nodes, so other sizes get a table row but no
        // verdict. A run whose --memory-plants leaves out 5000 prints none.
        if (plant.first.nodes != 5000)
            continue;
        const auto met = [](bool yes) { return yes ? "met" : "missed"; };
        // A figure that was not measured counts as missed, which is why the sizes are checked
        // against 0 as well. The time counts only for a complete list: an early last entry of a
        // partial one proves nothing.
        out << "\n"
            << plant.first.name << ": peak at most 300 MB "
            << met(r.settledPeakRssMb >= 0 && r.settledPeakRssMb <= 300)
            << "; settled at most 200 MB " << met(r.settledRssMb >= 0 && r.settledRssMb <= 200)
            << "; all listed within 2 s " << met(r.complete && r.lastEntryS <= 2) << ".\n";
    }
    out << '\n';
}

// Both rows check an upper bound, so each verdict also asks that the value was measured. Otherwise
// a run that failed would show as met.
void hostileRegistry(QTextStream &out, const HostileRegistryResult &r)
{
    const auto met = [](bool yes) { return yes ? "met" : "missed"; };
    // Bytes read over the limit, or -1 if either is missing, which number() prints as a dash and
    // the goal takes as missed. The casts keep the fraction: 67 MB read against a limit of 64 MB
    // is 1.047, within the 1.1 allowed, where whole numbers would give 1.
    const double times = r.endlessLimit > 0 && r.endlessBytes >= 0
        ? double(r.endlessBytes) / double(r.endlessLimit)
        : -1;
    out << "### Hostile registry\n\n"
        << "Grain storm: the simulator's registry (--registry-grain-storm) sends grains that "
           "change the first receiver's version as fast as the window's /receivers socket "
           "takes them; the receiver row shows that receiver's node, and the requests its node "
           "logged are counted for "
        << number(r.stormSeconds, 1)
        << " s from half a second after its status first showed. Endless page: GET /senders of a "
           "registry whose lists never end "
           "(--registry-endless-pages), read by the window's pager; the bytes this process "
           "read (/proc/self/io rchar) from the request until the refusal.\n\n"
        << "| row | measured | goal | note |\n|---|---|---|---|\n"
        << "| grain storm | " << number(r.stormRequestsPerS, 2)
        << " requests/s to the chosen node, at least " << number(r.stormShortestGapMs, 0)
        << " ms apart | at most 1: " << met(r.stormRequestsPerS >= 0 && r.stormRequestsPerS <= 1)
        << " | " << r.stormNote << " |\n"
        << "| endless page | "
        << (r.endlessBytes < 0 ? QStringLiteral("-") : QString::number(r.endlessBytes))
        << " bytes read, " << number(times, 3) << " x the " << r.endlessLimit / (1024 * 1024)
        << " MB limit, refused after " << number(r.endlessMs, 0)
        << " ms | at most 1.1 x: " << met(times >= 0 && times <= 1.1) << " | \"" << r.endlessMessage
        << "\" " << r.endlessNote << " |\n\n";
}

// The two ratios compare the wall time with the requests made one after another, first by the
// injected delay alone and then with the network's round trip added. Near 1x the requests ran in
// sequence; below it some of them overlapped.
void connects(QTextStream &out, double roundTripMs, const QList<ConnectResult> &connects)
{
    out << "### Connect\n\n"
        << "Wall: from the click until the last receiver PATCH, or the receivers' bulk POST, is "
           "answered (or the click returns, if later). Requests: those the two nodes logged "
           "meanwhile. \"Bulk\": the receiver node's Connection API offers /bulk, and the "
           "three receivers are patched in one POST; \"no bulk\": its base lists single/ only, "
           "and each is PATCHed. Round trip "
        << number(roundTripMs, 3) << " ms.\n\n"
        << "| connect | injected delay | wall | requests | wall / (requests x delay) | wall / "
           "(requests x (delay + round trip)) | note |\n"
        << "|---|---|---|---|---|---|---|\n";
    for (const ConnectResult &c : connects) {
        QString note = c.note;
        // A negative count means there is none to tell, and the note is printed as it is.
        // Otherwise the count goes in front, as it says how far discovery had come when the click
        // was made.
        if (c.entriesAtClick >= 0)
            note = QStringLiteral("%1 entries listed at the click. %2")
                       .arg(c.entriesAtClick)
                       .arg(note);
        // With a delay of 50 ms, a round trip of 0.5 ms and 10 requests, a wall time of 550 ms
        // gives 550 / 500 = 1.10x and 550 / 505 = 1.09x. Without a delay the first ratio has
        // nothing to divide by and is a dash. The product is taken as a double.
        out << "| " << c.name << " | " << c.delayMs << " ms | " << number(c.wallMs, 1) << " ms | "
            << c.requests << " | "
            << (c.delayMs > 0 ? ratio(c.wallMs, c.requests * double(c.delayMs))
                              : QStringLiteral("-"))
            << " | " << ratio(c.wallMs, c.requests * (c.delayMs + roundTripMs)) << " | "
            << note.trimmed() << " |\n";
    }
    out << '\n';
}

// The same-look window is the base, so its own ratios are the constant 1.00x and the main window's
// show what its logic adds. The minimal program is measured against the same base. If the base was
// not measured, the other ratios become dashes.
void startup(QTextStream &out, const StartupResult &startup)
{
    const FirstFrameTimes &window = startup.window;
    const FirstFrameTimes &sameLook = startup.sameLook;
    const FirstFrameTimes &minimal = startup.minimal;
    out << "### Start-up\n\n"
        << "Process start to the window's first frame, medians of " << startup.runs
        << " alternating runs of each program. \"Shown\" is when that frame is done, children "
           "and all, and goes to the screen; \"first paint\" is when the window's own paint "
           "event starts it. Ratios are to the same-look window: the main window's widgets, "
           "style sheet and artwork without its logic.\n\n"
        << "| program | shown | ratio | first paint | ratio |\n|---|---|---|---|---|\n"
        << "| the same-look window | " << number(sameLook.shownMs, 1) << " ms | 1.00x | "
        << number(sameLook.paintingMs, 1) << " ms | 1.00x |\n"
        << "| the main window | " << number(window.shownMs, 1) << " ms | "
        << ratio(window.shownMs, sameLook.shownMs) << " | " << number(window.paintingMs, 1)
        << " ms | " << ratio(window.paintingMs, sameLook.paintingMs) << " |\n"
        << "| a minimal QMainWindow program (for information) | " << number(minimal.shownMs, 1)
        << " ms | " << ratio(minimal.shownMs, sameLook.shownMs) << " | "
        << number(minimal.paintingMs, 1) << " ms | "
        << ratio(minimal.paintingMs, sameLook.paintingMs) << " |\n\n";
}

// Writes one whole section for one delay, so the caller calls it once per salvo run. The round
// trip passed in is the plain one; the delay of the layout is added by salvoRoundTripMs().
void salvo(QTextStream &out, double roundTripMs, const SalvoLayout &layout,
           const SalvoResult &result)
{
    // How many times over the devices fill the places in flight, as a fraction: 100 devices at 16
    // in flight are 6.25 rounds, not 7. It serves the second ratio: with a bulk round trip of 60
    // ms those rounds take 375 ms, and a recall of 450 ms is 1.20x. The lower bound of 1 avoids
    // dividing by zero when no concurrency was recorded.
    const double rounds = double(layout.receiverDevices) / std::max(1, result.concurrency);
    const double deviceRoundTripMs = salvoRoundTripMs(layout, roundTripMs);
    const double floorMs = salvoFloorMs(layout, result, roundTripMs);
    // The staging cell gives the device count in brackets as the most requests allowed, one bulk
    // request per device however many routes it takes. The SDP cell likewise sets the reads beside
    // the distinct senders, so reading one sender twice shows up as a larger first number.
    out << "### Salvo, " << layout.delayMs << " ms a reply"
        << (layout.goals ? "" : " (for information)") << "\n\n"
        << "Take, at once, of a salvo of " << result.routes << " routes over "
        << layout.receiverDevices << " receiver devices of the " << layout.name
        << " plant, from the plant window over the nodes' own Node APIs, every node answering "
           "after "
        << layout.delayMs
        << " ms. Recall: from the press until every device has answered, the senders' SDP "
           "reads included. Round trip: that delay plus a node's /self ("
        << number(roundTripMs, 3) << " ms); floor: devices / concurrency x round trip ("
        << layout.receiverDevices << " / " << result.concurrency << " x "
        << number(deviceRoundTripMs, 2)
        << " ms); goal: recall at most 1.2x the floor. Also "
           "against one device's bulk request of as many entries alone, the delay included ("
        << number(result.bulkRoundTripMs, 2) << " ms).\n\n"
        << "| salvo | round trip | floor | recall | recall / floor | recall / (devices / "
           "concurrency x bulk round trip) | staging requests (goal at most) | SDP reads "
           "(distinct senders) | SDPs read after | other requests | CPU: simulator, window | GUI "
           "gap | failed routes | note |\n"
        << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n"
        << "| " << result.routes << " routes | " << number(deviceRoundTripMs, 2) << " ms | "
        << number(floorMs, 1) << " ms | " << number(result.recallMs, 1) << " ms | "
        << ratio(result.recallMs, floorMs) << " | "
        << ratio(result.recallMs, rounds * result.bulkRoundTripMs) << " | "
        << result.stagingRequests << " (" << layout.receiverDevices << ") | " << result.sdpRequests
        << " (" << result.distinctSenders << ") | " << number(result.sdpReadMs, 1) << " ms | "
        << result.otherRequests << " | " << number(result.simulatorCpuMs, 0) << " ms, "
        << number(result.applicationCpuMs, 0) << " ms | " << number(result.guiGapMs, 1) << " ms | "
        << result.failedRoutes << " | " << result.note << " |\n\n";
}

} // namespace Report
