#pragma once

#include "benchresults.h"
#include "guimonitor.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

class QWidget;

struct BenchConfig
{
    QString simulator;
    QString minimalWindow;
    QString self; // this program, for the start-up probe
    int concurrency = 1; // requests the application may have in flight
    int requiredRequests = 4; // per node: /senders, /flows, /receivers, /devices
};

// Runs the measurements, each with a fresh main window and simulator, and bounded waits.
class Bench
{
public:
    explicit Bench(const BenchConfig &config);

    // The median of a few GETs of a node's /self on a keep-alive connection; before the
    // plants, whose floors use it.
    double measureRoundTripMs();
    PlantResult runPlant(const PlantLayout &layout);
    // Listed through the simulator's registry, then an outside patch and a new node.
    RegistryPlantResult runRegistryPlant(const RegistryPlantLayout &layout);
    // A grain storm about a chosen node, then an endless page.
    HostileRegistryResult runHostileRegistry();
    // With background set, the Connect is pressed once a tenth of that plant is listed.
    // bulk: the receiver node's Connection API offers /bulk (else its base lists single/ only).
    ConnectResult runConnect(const QString &name, int delayMs, const PlantLayout *background,
                             bool bulk = true);
    StartupResult runStartup(int runs);
    // A salvo taken at once from the plant window over the nodes' own Node APIs.
    SalvoResult runSalvo(const SalvoLayout &layout);

    double roundTripMs() const { return rttMs; }
    const BenchConfig &configuration() const { return config; }

private:
    // Beyond a step's own bound, before the watchdog gives up.
    static constexpr int slackS = 60;

    // settings: stored before the window is made, as the operator's earlier session left them.
    std::unique_ptr<QWidget> newWindow(const QVariantMap &settings = {});
    QString logPath(const QString &name) const;
    QStringList plantArguments(const PlantLayout &layout) const;
    static QStringList endpointArguments(int endpoints);
    // Presses the main window's "Plant..." button and measures the plant window: its rows,
    // a few filter keystrokes of the text, the memory it added.
    void measurePlantWindow(QWidget *mainWindow, const QString &filterText,
                            RegistryPlantResult *result);
    FirstFrameTimes childStartup(const QString &program, const QStringList &arguments);

    BenchConfig config;
    GuiMonitor monitor;
    QTemporaryDir logs;
    double rttMs = 0;
};
