/*
 * Measures one salvo recall end to end: it starts the simulator processes, has a NodePlantSource
 * list their nodes, builds a salvo from the listed plant and presses the take button in a real
 * plant window. The steps build on each other: the salvo is chosen from the complete listing, and
 * the bulk round trip is sampled before the press so that its requests stay out of the recall's
 * counts. The press and the finish are stamped with SimLog's clock, which the nodes' log lines are
 * then compared with. A step that fails returns early with a note, leaving the later figures at
 * their initial values.
 */
#include "bench.h"

#include "simlog.h"
#include "simprocess.h"
#include "wait.h"
#include "watchdog.h"

#include "app/nodeplantsource.h"
#include "app/plantwindow.h"
#include "app/salvopanel.h"
#include "app/salvostore.h"
#include "app/salvotake.h"
#include "nmos/receiverstager.h"
#include "nmos/stagedparams.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int listedTimeoutMs = 120000;
constexpr int takeTimeoutMs = 60000;
constexpr int bulkSamples = 5;

// The node's number in the whole plant: process p's node n ("salvo<p>-<n>") is node
// (n - 1) x processes + p + 1, so that every process holds some of the receiver devices.
int nodeNumberOf(const PlantSnapshot &plant, const QString &deviceId, int processes)
{
    const PlantNode *node = plant.nodeOfDevice(deviceId);
    // Numbers begin at 1, and so does the loop in salvoOf, so a receiver filed under 0 gets no
    // route.
    if (!node)
        return 0;
    // mid(5) drops "salvo" from the label's first part. With 4 processes, "salvo2-3" gives process
    // 2 and number 3, hence (3 - 1) x 4 + 2 + 1 = 11.
    const int process = node->label.section(QLatin1Char('-'), 0, 0).mid(5).toInt();
    const int number = node->label.section(QLatin1Char('-'), -1).toInt();
    return (number - 1) * processes + process + 1;
}

// Receiver node d's video receivers each take a video sender of one of the sender nodes,
// the k-th receiver the k-th sender, node by node in turn.
Salvo salvoOf(const PlantSnapshot &plant, const SalvoLayout &layout)
{
    QHash<int, QStringList> videoReceivers;
    QHash<int, QStringList> videoSenders;
    for (const PlantReceiver &receiver : plant.receivers()) {
        const int node = nodeNumberOf(plant, receiver.deviceId, layout.processes);
        if (receiver.format.endsWith(QLatin1String(":video")) && node <= layout.receiverDevices)
            videoReceivers[node].append(receiver.id);
    }
    // A sender's format is read from its flow. The sender nodes are those right after the receiver
    // devices, so no node is on both sides of the salvo.
    for (const PlantSender &sender : plant.senders()) {
        const int node = nodeNumberOf(plant, sender.deviceId, layout.processes);
        if (plant.flows().value(sender.flowId).format.endsWith(QLatin1String(":video"))
            && node > layout.receiverDevices && node <= layout.receiverDevices + layout.senderNodes)
            videoSenders[node].append(sender.id);
    }
    Salvo salvo {QStringLiteral("Bench"), {}};
    for (int node = 1; node <= layout.receiverDevices; ++node) {
        // Sorted by id, so that the pairing does not depend on the order in which the plant was
        // listed.
        QStringList receivers = videoReceivers.value(node);
        std::sort(receivers.begin(), receivers.end());
        // With 125 receiver devices and 16 sender nodes, node 1 takes from node 126, node 16 from
        // node 141, and node 17 from node 126 again.
        QStringList senders
            = videoSenders.value(layout.receiverDevices + 1 + (node - 1) % layout.senderNodes);
        std::sort(senders.begin(), senders.end());
        // The shorter list ends the pairing, so a receiver without a k-th sender gets no route.
        for (int k = 0; k < receivers.size() && k < senders.size(); ++k) {
            const PlantSender sender = plant.senders().value(senders.at(k));
            salvo.routes.append({receivers.at(k), plant.receivers().value(receivers.at(k)).label,
                                 sender.id, sender.label});
        }
    }
    return salvo;
}

// The process's CPU time so far, user and system (Linux: /proc/<pid>/stat).
double cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's ")", which may hold spaces: utime and stime are 14, 15.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    // The first field after the name is the line's third, which puts fields 14 and 15 at indexes
    // 11 and 12. They count clock ticks: at 100 ticks a second, 250 ticks are 2500 ms.
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000.0
        / sysconf(_SC_CLK_TCK);
}

} // namespace

SalvoResult Bench::runSalvo(const SalvoLayout &layout)
{
    // The two waits may use up their full limits, 120 s and 60 s, before the watchdog's own
    // allowance begins: 180 s plus twice the slack.
    Watchdog::instance().arm((listedTimeoutMs + takeTimeoutMs) / 1000 + 2 * slackS,
                             QStringLiteral("salvo"));
    SalvoResult result;
    // Several simulator processes, so that devices answer side by side on both cores.
    std::vector<std::unique_ptr<SimProcess>> plant;
    QStringList addresses;
    for (int process = 0; process < layout.processes; ++process) {
        const QString name = QStringLiteral("salvo%1").arg(process);
        plant.push_back(std::make_unique<SimProcess>(config.simulator, logPath(name)));
        // 500 nodes over 4 processes are 125 each. The node count has to be a multiple of the
        // process count, because the division drops a remainder while the expected total below
        // counts every node of the layout.
        const int nodes = layout.nodes / layout.processes;
        QStringList arguments {QStringLiteral("--nodes"),       QString::number(nodes),
                               QStringLiteral("--port"),        QStringLiteral("0"),
                               QStringLiteral("--name"),        name,
                               QStringLiteral("--no-announce"), QStringLiteral("--delay"),
                               QString::number(layout.delayMs)};
        arguments << endpointArguments(layout.endpoints);
        QString error;
        if (!plant.back()->start(arguments, nodes, &error)) {
            result.note = error;
            return result;
        }
        addresses += plant.back()->addresses();
    }
    const auto simulatorCpuMs = [&plant] {
        double sum = 0;
        for (const std::unique_ptr<SimProcess> &process : plant)
            sum += cpuMs(process->processId());
        return sum;
    };
    // Declared after the simulator processes, so on each return from here on the window goes
    // first, then the source it points to, and the processes last.
    NodePlantSource source([addresses] { return addresses; });
    PlantWindow window(&source);
    window.show();
    // Video, audio and data receivers: 500 nodes with 8 endpoints make 12,000.
    const int expected = layout.nodes * layout.endpoints * 3;
    source.tick();
    if (!Wait::until([&] { return source.snapshot().receivers().size() >= expected; },
                     listedTimeoutMs)) {
        result.note = QStringLiteral("%1 of %2 receivers listed")
                          .arg(source.snapshot().receivers().size())
                          .arg(expected);
        return result;
    }
    const Salvo salvo = salvoOf(source.snapshot(), layout);
    result.routes = salvo.routes.size();
    // Several receivers may take the same sender, so the distinct ones are fewer than the routes:
    // 1000 routes from 16 nodes of 8 video senders share 128.
    QSet<QString> senders;
    for (const SalvoRoute &route : salvo.routes)
        senders.insert(route.senderId);
    result.distinctSenders = senders.size();
    result.concurrency = ReceiverStager::defaultConcurrency;

    // The round trip of one device's bulk request of as many entries, the delay included,
    // staging nothing new: each entry cancels a scheduled activation there is none of.
    QNetworkAccessManager manager;
    ReceiverStager probe(&manager);
    ReceiverStager::Device device;
    const SalvoCheck check = SalvoCheck::of(source.snapshot(), salvo);
    // constFirst() needs a route to be there, so a layout must give its salvo at least one.
    device.connectionApi = check.routes.constFirst().connectionBase;
    // Routes with the first route's connection base belong to the same device and go into one
    // request, as they would in the recall.
    for (const SalvoCheck::Route &route : check.routes) {
        if (route.connectionBase == device.connectionApi)
            device.entries.append({route.route.receiverId, StagedParams::cancelActivation()});
    }
    QVector<double> samples;
    // Six rounds for five samples, since round 0 is thrown away.
    for (int i = 0; i <= bulkSamples; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Woken by the answer itself: a polling wait would add its period.
        QEventLoop loop;
        // Connected before the start, so the answer cannot be missed. The loop is local to the
        // round, and its connection and pending timer go with it.
        QObject::connect(&probe, &ReceiverStager::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        probe.start({device});
        loop.exec();
        if (i > 0) // the first opens the connection
            samples.append(clock.nsecsElapsed() / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    // Sorted first, so the middle one of five, index 2, is the median.
    result.bulkRoundTripMs = samples.at(samples.size() / 2);

    auto *panel = window.findChild<SalvoPanel *>();
    // Stored before it is selected, because the selection goes by name.
    panel->store()->put(salvo);
    panel->selectSalvo(salvo.name);
    Wait::settle(2000);
    SalvoTake *taken = nullptr;
    qint64 doneUs = 0;
    QObject::connect(panel, &SalvoPanel::takeFinished, [&](SalvoTake *finished) {
        // Stamped in the signal's handler, so the period of the wait below does not count towards
        // the recall.
        doneUs = SimLog::nowUs();
        taken = finished;
    });
    auto *take = panel->findChild<QPushButton *>(QStringLiteral("takeButton"));
    // The report of failed routes is a message box: closed, its routes are counted below.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(100);
    // The result is dropped on purpose: the call begins a new phase, so the gap read after the
    // take leaves out the listing and the probe.
    monitor.takePhaseGapMs();
    // The CPU readings come before the press is stamped, which keeps the time spent reading /proc
    // out of recallMs.
    const double simCpuBefore = simulatorCpuMs();
    const double ownCpuBefore = cpuMs(getpid());
    const qint64 pressUs = SimLog::nowUs();
    take->click();
    if (!Wait::until([&taken] { return taken != nullptr; }, takeTimeoutMs)) {
        result.note
            = QStringLiteral("the take did not finish within %1 s").arg(takeTimeoutMs / 1000);
        return result;
    }
    result.simulatorCpuMs = simulatorCpuMs() - simCpuBefore;
    result.applicationCpuMs = cpuMs(getpid()) - ownCpuBefore;
    result.recallMs = (doneUs - pressUs) / 1e3;
    result.guiGapMs = monitor.takePhaseGapMs();
    result.failedRoutes = taken->failureLines().size();
    if (result.failedRoutes > 0)
        result.note = taken->failureLines().constFirst();
    for (const std::unique_ptr<SimProcess> &process : plant) {
        // Each process has a log of its own that also covers the listing and the probe. Only
        // requests between the press and the finish count, both ends included.
        for (const SimLogLine &line : process->log()) {
            if (line.us < pressUs || line.us > doneUs || !line.isRequest())
                continue;
            // The method decides first, so a POST or PATCH counts as staging whatever its target.
            if (line.method == "POST" || line.method == "PATCH")
                ++result.stagingRequests;
            else if (line.target.endsWith("/transportfile") || line.target.contains("/sdp")) {
                ++result.sdpRequests;
                // The logs are read one process after another, so the latest read overall needs a
                // maximum. Without any SDP read the figure stays -1.
                result.sdpReadMs = std::max(result.sdpReadMs, (line.us - pressUs) / 1e3);
            } else {
                ++result.otherRequests;
            }
        }
    }
    return result;
}
