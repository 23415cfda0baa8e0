// Measures discovery and patching against simulated plants with the real main window,
// offscreen, and prints the results as Markdown tables. Not a test: it prints ratios
// measured in one run on this machine. Run it in a private network namespace
// (scripts/bench.sh).
#include "bench.h"
#include "benchgoals.h"
#include "firstpaint.h"
#include "history.h"
#include "report.h"
#include "samelookwindow.h"
#include "watchdog.h"

#include "app/applicationsetup.h"
#include "app/mainwindow.h"
#include "nmos/nodelisting.h"
#include "nmos/nodelistingqueue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// The child's side of a start-up run: it makes one window, shows it and stays in the event loop,
// whose exit code becomes the program's. Both windows measured this way go through the same steps,
// so a difference between their times comes from the windows and not from the code around them.
// Window needs a default constructor.
template <typename Window> int startupProbe(QApplication &app)
{
    Window window;
    ApplicationSetup::setIconAfterFirstPaint(&window);
    // Attached before show(), so that it is already there when the first frame is painted.
    new FirstPaint(&window);
    window.show();
    return app.exec();
}

// The discovery part runs these in list order, and the report prints its rows in the same order. A
// slow node of 0 means the plant has none: the first three layouts get no slow-node paragraph. In
// the last one node 10 takes 2000 ms, and its label is made from prefix and number, "slow-10",
// which the log analysis looks for.
QList<PlantLayout> plantsToRun(bool quick)
{
    QList<PlantLayout> plants {{QStringLiteral("50 x 1"), QStringLiteral("p50"), 50, 1, 0, 0, 30}};
    if (quick)
        return plants;
    plants.append({QStringLiteral("500 x 8"), QStringLiteral("p500x8"), 500, 8, 0, 0, 90});
    plants.append({QStringLiteral("2,000 x 1"), QStringLiteral("p2000"), 2000, 1, 0, 0, 90});
    // Nodes keep appearing while the slow one, among the first, is asked.
    plants.append({QStringLiteral("500 x 1, node 10 answering in 2 s, announced over 10 s"),
                   QStringLiteral("slow"), 500, 1, 10, 2000, 90, 10});
    return plants;
}

// The quick plant has a tenth of the nodes, 500 instead of 5,000, with the same 8 endpoints each
// and the same page limit. The caller must pass a limit of at least 1.
RegistryPlantLayout registryPlant(bool quick, int pageLimit)
{
    if (quick)
        return {QStringLiteral("500 x 8"), QStringLiteral("reg"), 500, 8, pageLimit, 30};
    return {QStringLiteral("5,000 x 8"), QStringLiteral("reg"), 5000, 8, pageLimit, 60};
}

// The part names --only accepts, and its default. A new part must be added here as well as in
// main: otherwise --only refuses it and a default run skips it. The length also decides whether
// the history calls a run partial. The order matters for the help text and the default value
// alone, as main runs the parts in its own order.
const QStringList allParts {QStringLiteral("discovery"), QStringLiteral("connect"),
                            QStringLiteral("registry"),  QStringLiteral("memory"),
                            QStringLiteral("hostile"),   QStringLiteral("startup"),
                            QStringLiteral("salvo")};

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is constructed, which is when Qt loads its platform
    // plugin. A platform already named in the environment is kept, so the windows can be watched
    // on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the application's own main does.
    ApplicationSetup::apply(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Discovery and patching against simulated plants, with the real main window offscreen. "
        "Run it in a private network namespace: scripts/bench.sh."));
    parser.addHelpOption();
    const QString here = QCoreApplication::applicationDirPath();
    const QCommandLineOption simulator(
        QStringLiteral("simulator"), QStringLiteral("The node simulator program."),
        QStringLiteral("path"),
        QDir(here).filePath(QStringLiteral("../nmos-node-sim/nmos-node-sim")));
    // The application's own: its listing queue's nodes at once, each with its lists.
    const int listingConcurrency = NodeListingQueue::maxRunning * NodeListing::requestsPerNode;
    // C in the floor's formula, where it is a divisor: with 4 requests per node, 8 in flight cost
    // half an answer time per node and 2 in flight cost two. Too high a value gives a floor the
    // application cannot reach, too low a one flatters it.
    const QCommandLineOption concurrency(
        QStringLiteral("concurrency"),
        QStringLiteral("Requests the application has in flight at once, for the floor "
                       "(default %1, the application's).")
            .arg(listingConcurrency),
        QStringLiteral("count"), QString::number(listingConcurrency));
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Only the 50-node plant, the idle connects and "
                                                  "a 500 x 8 registry plant."));
    const QCommandLineOption only(
        QStringLiteral("only"),
        QStringLiteral("Only these parts, comma-separated: %1 (default all).")
            .arg(allParts.join(QStringLiteral(", "))),
        QStringLiteral("parts"), allParts.join(QLatin1Char(',')));
    // Used by both the registry and the memory part.
    const QCommandLineOption pageLimit(
        QStringLiteral("registry-page-limit"),
        QStringLiteral("The simulated registry's most resources per page (default 1000, what "
                       "the application asks for)."),
        QStringLiteral("count"), QStringLiteral("1000"));
    const QCommandLineOption memoryPlants(
        QStringLiteral("memory-plants"),
        QStringLiteral("The memory part's plants, nodes of 8 endpoints each, comma-separated "
                       "(default 500,2000,5000)."),
        QStringLiteral("nodes"), QStringLiteral("500,2000,5000"));
    const QCommandLineOption probe(QStringLiteral("startup-probe"),
                                   QStringLiteral("Show the main window, print \"shown\" at its "
                                                  "first frame and quit (used by the run)."));
    const QCommandLineOption sameLookProbe(
        QStringLiteral("same-look-probe"),
        QStringLiteral("The same for the same-look window (used by the run)."));
    const QCommandLineOption history(
        QStringLiteral("history"),
        QStringLiteral("Append the run's line to this history file (scripts/bench.sh gives "
                       "docs/benchmark-history.md)."),
        QStringLiteral("file"));
    const QCommandLineOption commit(QStringLiteral("commit"),
                                    QStringLiteral("The commit measured, for the history."),
                                    QStringLiteral("id"), QStringLiteral("unknown"));
    parser.addOptions({simulator, concurrency, quick, only, pageLimit, memoryPlants, probe,
                       sameLookProbe, history, commit});
    // Ends the program itself on --help, on an unknown option or on a missing value, so the code
    // below works on a command line that parsed.
    parser.process(app);
    // The probes come before the check for the simulator and before Bench is made: a probe process
    // needs neither, and their work would count as start-up time.
    if (parser.isSet(probe))
        return startupProbe<MainWindow>(app);
    if (parser.isSet(sameLookProbe))
        return startupProbe<SameLookWindow>(app);
    // Empty pieces are dropped, so "startup,,salvo" gives two parts and a trailing comma does no
    // harm. Names are compared as typed, so a space after a comma makes the name unknown.
    const QStringList parts = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!allParts.contains(part)) {
            QTextStream(stderr) << "--only takes " << allParts.join(QStringLiteral(", "))
                                << ", not \"" << part << "\"\n";
            // Exit code 2 stands for a run that could not begin, 1 for a history that could not be
            // written after the measurements.
            return 2;
        }
    }
    // Asked once to measure a part and again to print it. The two conditions must stay the same,
    // because the start-up and hostile results are dereferenced when printing and are set only if
    // their part ran.
    const auto runs = [&parts](const char *part) { return parts.contains(QLatin1String(part)); };

    BenchConfig config;
    config.simulator = parser.value(simulator);
    config.minimalWindow = QDir(here).filePath(QStringLiteral("patchdeck-minimal-window"));
    config.self = QCoreApplication::applicationFilePath();
    // toInt() gives 0 for text that is not a number, so "abc", 0 and -3 all become 1. The floor
    // divides by this value.
    config.concurrency = std::max(1, parser.value(concurrency).toInt());
    // The tables go to stdout and the progress to stderr, so redirected output holds Markdown
    // alone. Qt::endl flushes each progress line before the long measurement it announces.
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!QFile::exists(config.simulator)) {
        err << "No simulator at " << config.simulator << " (--simulator)\n";
        return 2;
    }

    Bench bench(config);
    RunResults run;
    run.concurrency = config.concurrency;
    // Measured once, before any plant, and used for the goals and the tables alike, so their
    // floors and ratios share one base.
    const double rtt = bench.measureRoundTripMs();
    run.roundTripMs = rtt;
    err << "Round trip " << rtt << " ms" << Qt::endl;
    // First, while this process is small: measured after the plants, both programs took some
    // 20 ms longer to start (the minimal one 33 ms instead of 13), which hid their difference.
    if (runs("startup")) {
        err << "Start-up" << Qt::endl;
        // Each run takes some 40 ms; the machine's noise needs many for a steady median.
        run.startup = bench.runStartup(31);
    }
    // A reference into run, as are the connect and registry lists below: what is appended here is
    // what goalsOf(run) judges later.
    QList<QPair<PlantLayout, PlantResult>> &plants = run.plants;
    if (runs("discovery")) {
        for (const PlantLayout &layout : plantsToRun(parser.isSet(quick))) {
            err << "Plant " << layout.name << Qt::endl;
            plants.append({layout, bench.runPlant(layout)});
        }
    }
    QList<ConnectResult> &connects = run.connects;
    if (runs("connect")) {
        // Four rows: 0 ms with and without bulk, then 50 ms with and without. At 0 ms the wall
        // time is the programs' own work and the network, and its ratio to the injected delay is
        // printed as a dash.
        for (const int delay : {0, 50}) {
            for (const bool bulk : {true, false}) {
                err << "Connect, " << delay << " ms" << (bulk ? ", bulk" : ", no bulk") << Qt::endl;
                connects.append(bench.runConnect(bulk ? QStringLiteral("idle, bulk")
                                                      : QStringLiteral("idle, no bulk"),
                                                 delay, nullptr, bulk));
            }
        }
        // The idle rows pass a null background. This one passes the address of a local layout,
        // which lives until runConnect returns.
        if (!parser.isSet(quick)) {
            err << "Connect during discovery" << Qt::endl;
            const PlantLayout background {
                QStringLiteral("500 x 8"), QStringLiteral("bg"), 500, 8, 0, 0, 90};
            connects.append(
                bench.runConnect(QStringLiteral("during a 500 x 8 discovery"), 50, &background));
        }
    }
    QList<QPair<RegistryPlantLayout, RegistryPlantResult>> &registries = run.registries;
    if (runs("registry")) {
        const RegistryPlantLayout layout
            = registryPlant(parser.isSet(quick), std::max(1, parser.value(pageLimit).toInt()));
        err << "Registry plant " << layout.name << Qt::endl;
        registries.append({layout, bench.runRegistryPlant(layout)});
    }
    // Kept outside run, so goalsOf() and the history do not see these plants. Their limits are
    // judged in Report::registryMemory.
    QList<QPair<RegistryPlantLayout, RegistryPlantResult>> memory;
    if (runs("memory")) {
        // Smallest first: what a larger plant leaves in the heap would count for the next.
        const QStringList sizes
            = parser.value(memoryPlants).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // The sizes run in the order given and are not sorted, so a list passed with
        // --memory-plants should go from small to large too. A piece that is not a number becomes
        // a plant of one node.
        for (const QString &size : sizes) {
            const int nodes = std::max(1, size.toInt());
            // %L1 writes the number with the locale's group separators, so 5000 becomes "5,000 x
            // 8" in an English locale, like the other plant names.
            const RegistryPlantLayout layout {QStringLiteral("%L1 x 8").arg(nodes),
                                              QStringLiteral("mem"),
                                              nodes,
                                              8,
                                              std::max(1, parser.value(pageLimit).toInt()),
                                              60,
                                              3000,
                                              true};
            err << "Registry memory " << layout.name << Qt::endl;
            memory.append({layout, bench.runRegistryPlant(layout)});
        }
    }
    if (runs("hostile")) {
        err << "Hostile registry" << Qt::endl;
        run.hostile = bench.runHostileRegistry();
    }

    if (runs("salvo")) {
        // The goal's devices answer in 50 ms, as the connect rows' do; the 10 ms run shows
        // what is left of the controller's and the simulators' own time.
        for (const int delayMs : {10, 50}) {
            err << "Salvo, " << delayMs << " ms a reply" << Qt::endl;
            SalvoLayout layout {QStringLiteral("500 x 8")};
            layout.delayMs = delayMs;
            // Only the 50 ms run is held to the goals; the 10 ms one is marked as for information
            // in its heading.
            layout.goals = delayMs == 50;
            run.salvos.append({layout, bench.runSalvo(layout)});
        }
    }

    // Worked out once, when every chosen part has run, so the printed table and the history line
    // hold the same verdicts.
    const Goals goals = goalsOf(run);
    Report::goals(out, goals);
    if (runs("startup"))
        Report::startup(out, *run.startup);
    if (runs("discovery"))
        Report::plants(out, config, rtt, plants);
    if (runs("connect"))
        Report::connects(out, rtt, connects);
    if (runs("registry"))
        Report::registry(out, registries);
    if (runs("memory"))
        Report::registryMemory(out, memory);
    if (runs("hostile"))
        Report::hostileRegistry(out, *run.hostile);
    // Needs no check of the part: the list stays empty unless the salvo part ran.
    for (const auto &salvo : qAsConst(run.salvos))
        Report::salvo(out, rtt, salvo.first, salvo.second);

    // Comes after the tables, so a history file that cannot be written costs the exit code but not
    // the printed results.
    if (parser.isSet(history)) {
        HistoryEntry entry;
        entry.commit = parser.value(commit);
        entry.cores = usableCores();
        // Names what was run, so that lines of different runs are not compared by mistake: "full",
        // "quick", or the parts themselves, such as "connect,salvo". A partial quick run gets
        // both, "connect,salvo, quick".
        entry.run = parts.size() < allParts.size() ? parts.join(QLatin1Char(','))
            : parser.isSet(quick)                  ? QStringLiteral("quick")
                                                   : QStringLiteral("full");
        if (parser.isSet(quick) && parts.size() < allParts.size())
            entry.run += QStringLiteral(", quick");
        QString error;
        if (!appendHistory(parser.value(history), entry, goals, &error)) {
            err << "History not written to " << parser.value(history) << ": " << error << '\n';
            return 1;
        }
    }
    return 0;
}
