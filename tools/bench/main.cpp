// Measures discovery and patching against simulated plants with the real main window,
// offscreen, and prints the results as Markdown tables. Not a test: it prints ratios
// measured in one run on this machine. Run it in a private network namespace
// (scripts/bench.sh).
#include "bench.h"
#include "firstpaint.h"
#include "report.h"
#include "watchdog.h"

#include "app/applicationsetup.h"
#include "app/mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

int startupProbe(QApplication &app)
{
    MainWindow window;
    ApplicationSetup::setIconAfterFirstPaint(&window);
    new FirstPaint(&window);
    window.show();
    return app.exec();
}

QList<PlantSpec> plantsToRun(bool quick)
{
    QList<PlantSpec> plants {{QStringLiteral("50 x 1"), QStringLiteral("p50"), 50, 1, 0, 0, 30}};
    if (quick)
        return plants;
    plants.append({QStringLiteral("500 x 8"), QStringLiteral("p500x8"), 500, 8, 0, 0, 90});
    plants.append({QStringLiteral("2,000 x 1"), QStringLiteral("p2000"), 2000, 1, 0, 0, 90});
    // Nodes keep appearing while the slow one, among the first, is asked.
    plants.append({QStringLiteral("500 x 1, node 10 answering in 2 s, announced over 10 s"),
                   QStringLiteral("slow"), 500, 1, 10, 2000, 90, 10});
    return plants;
}

} // namespace

int main(int argc, char *argv[])
{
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
    const QCommandLineOption concurrency(
        QStringLiteral("concurrency"),
        QStringLiteral("Requests the application has in flight at once, for the floor "
                       "(default 1)."),
        QStringLiteral("count"), QStringLiteral("1"));
    const QCommandLineOption quick(QStringLiteral("quick"),
                                   QStringLiteral("Only the 50-node plant and the connects."));
    const QCommandLineOption probe(QStringLiteral("startup-probe"),
                                   QStringLiteral("Show the main window, print \"shown\" at its "
                                                  "first paint and quit (used by the run)."));
    parser.addOptions({simulator, concurrency, quick, probe});
    parser.process(app);
    if (parser.isSet(probe))
        return startupProbe(app);

    BenchConfig config;
    config.simulator = parser.value(simulator);
    config.minimalWindow = QDir(here).filePath(QStringLiteral("patchdeck-minimal-window"));
    config.self = QCoreApplication::applicationFilePath();
    config.concurrency = std::max(1, parser.value(concurrency).toInt());
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!QFile::exists(config.simulator)) {
        err << "No simulator at " << config.simulator << " (--simulator)\n";
        return 2;
    }

    Bench bench(config);
    const double rtt = bench.measureRoundTripMs();
    err << "Round trip " << rtt << " ms" << Qt::endl;
    QList<QPair<PlantSpec, PlantResult>> plants;
    for (const PlantSpec &spec : plantsToRun(parser.isSet(quick))) {
        err << "Plant " << spec.name << Qt::endl;
        plants.append({spec, bench.runPlant(spec)});
    }
    QList<ConnectResult> connects;
    for (const int delay : {0, 50}) {
        err << "Connect, " << delay << " ms" << Qt::endl;
        connects.append(bench.runConnect(QStringLiteral("idle"), delay, nullptr));
    }
    if (!parser.isSet(quick)) {
        err << "Connect during discovery" << Qt::endl;
        const PlantSpec background {
            QStringLiteral("500 x 8"), QStringLiteral("bg"), 500, 8, 0, 0, 90};
        connects.append(
            bench.runConnect(QStringLiteral("during a 500 x 8 discovery"), 50, &background));
    }
    err << "Start-up" << Qt::endl;
    const StartupResult startup = bench.runStartup(5);

    Report::plants(out, config, rtt, plants);
    Report::connects(out, rtt, connects);
    Report::startup(out, startup);
    return 0;
}
