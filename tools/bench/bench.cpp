#include "bench.h"

#include "simlog.h"
#include "simprocess.h"
#include "wait.h"
#include "watchdog.h"
#include "windowdriver.h"

#include "app/mainwindow.h"
#include "widgets/appidentity.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int roundTripSamples = 20;
constexpr int replyTimeoutMs = 5000;
// A plant that lists nothing new for this long is over.
constexpr qint64 stallUs = 30'000'000;
constexpr int connectTimeoutMs = 60000;
// Without requests for this long, discovery and the light checks are done with a node.
constexpr int quietMs = 1500;
// Both nodes' video sender and receiver.
constexpr int pairEntries = 4;
constexpr int pairListedTimeoutMs = 20000;
// Video, audio and data each end with a PATCH of a receiver's staged parameters.
constexpr int patchesPerConnect = 3;
constexpr int slackS = 60;

double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

double seconds(qint64 us)
{
    return us / 1e6;
}

QString nodeOfEntry(const QString &text)
{
    // "<node label> (<address>-<endpoint label>)"
    return text.section(QStringLiteral(" ("), 0, 0);
}

bool isReceiverPatch(const SimLogLine &line)
{
    return line.method == "PATCH" && line.target.contains("/single/receivers/");
}

} // namespace

Bench::Bench(const BenchConfig &config) : config(config) { }

QString Bench::logPath(const QString &name) const
{
    return logs.filePath(name + QStringLiteral(".log"));
}

std::unique_ptr<QWidget> Bench::newWindow()
{
    // No state from an earlier window: no stored devices or last addresses.
    QSettings(QString::fromLatin1(AppIdentity::organisationName),
              QString::fromLatin1(AppIdentity::applicationName))
        .clear();
    auto window = std::make_unique<MainWindow>();
    window->show();
    return window;
}

QStringList Bench::plantArguments(const PlantSpec &spec) const
{
    QStringList arguments {QStringLiteral("--nodes"),     QString::number(spec.nodes),
                           QStringLiteral("--port"),      QStringLiteral("0"),
                           QStringLiteral("--name"),      spec.prefix,
                           QStringLiteral("--host-names")};
    for (const char *count : {"video-senders", "audio-senders", "data-senders", "video-receivers",
                              "audio-receivers", "data-receivers"})
        arguments << QStringLiteral("--%1").arg(QLatin1String(count))
                  << QString::number(spec.endpoints);
    if (spec.announceOverS > 0)
        arguments << QStringLiteral("--announce-over") << QString::number(spec.announceOverS);
    if (spec.slowNode > 0)
        arguments << QStringLiteral("--delay")
                  << QStringLiteral("%1:%2").arg(spec.slowNode).arg(spec.slowDelayMs);
    return arguments;
}

double Bench::measureRoundTripMs()
{
    Watchdog::instance().arm(slackS, QStringLiteral("round trip"));
    SimProcess sim(config.simulator, logPath(QStringLiteral("round-trip")));
    QString error;
    if (!sim.start({QStringLiteral("--no-announce"), QStringLiteral("--port"), QStringLiteral("0"),
                    QStringLiteral("--name"), QStringLiteral("rtt")},
                   1, &error))
        return -1;
    QNetworkAccessManager manager;
    const QUrl url(QStringLiteral("http://%1/x-nmos/node/v1.3/self").arg(sim.addresses().first()));
    QVector<double> samples;
    // The first opens the connection.
    for (int i = 0; i <= roundTripSamples; ++i) {
        QElapsedTimer clock;
        clock.start();
        QNetworkReply *reply = manager.get(QNetworkRequest(url));
        // Woken by the reply itself: a polling wait would add its period.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(replyTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (i > 0 && reply->error() == QNetworkReply::NoError)
            samples.append(ms);
        delete reply;
    }
    rttMs = median(samples);
    return rttMs;
}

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
                result.note
                    = QStringLiteral("nothing new for %1 s").arg(seconds(stallUs), 0, 'f', 0);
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
        result.lastEntryS = std::max(result.lastEntryS, seconds(listedAt - t0));

    // Floor: node i, announced at A_i and answering in T_i (the round trip plus its injected
    // delay), is listed no sooner than A_i + ceil(R / C) T_i; and all R N requests take at
    // least (R / C) sum(T_i) from the first announcement.
    const QList<SimLogLine> lines = sim.log();
    QHash<QString, qint64> announcedAt;
    QHash<QString, int> requests;
    QVector<qint64> slowRequests;
    const QString slowLabel = QStringLiteral("%1-%2").arg(spec.prefix).arg(spec.slowNode);
    for (const SimLogLine &line : lines) {
        if (!line.isRequest()) {
            if (!announcedAt.contains(line.node))
                announcedAt.insert(line.node, line.us - t0);
            continue;
        }
        ++requests[line.node];
        if (line.node == slowLabel)
            slowRequests.append(line.us);
    }
    result.announced = announcedAt.size();
    const double required = config.requiredRequests;
    double firstAnnounce = 1e300;
    double eachNode = 0;
    double work = 0;
    for (auto it = announcedAt.cbegin(); it != announcedAt.cend(); ++it) {
        const double delayMs = it.key() == slowLabel ? spec.slowDelayMs : 0;
        const double answerS = (rttMs + delayMs) / 1000;
        firstAnnounce = std::min(firstAnnounce, seconds(it.value()));
        eachNode = std::max(
            eachNode, seconds(it.value()) + std::ceil(required / config.concurrency) * answerS);
        work += required / config.concurrency * answerS;
    }
    if (!announcedAt.isEmpty())
        result.floorS = std::max(eachNode, firstAnnounce + work);
    int total = 0;
    for (const int count : qAsConst(requests)) {
        total += count;
        result.maxRequestsPerNode = std::max(result.maxRequestsPerNode, count);
    }
    result.requestsPerNode = double(total) / spec.nodes;

    // A slow node holds the others when, while others are still to be listed, none is
    // listed between one of its requests and the next other node's entry for about as long
    // as it takes to answer.
    if (spec.slowNode > 0) {
        QVector<qint64> others;
        for (auto it = driver.entryTimes().cbegin(); it != driver.entryTimes().cend(); ++it) {
            if (nodeOfEntry(it.key()) == slowLabel)
                result.slowListedS = std::max(result.slowListedS, seconds(it.value() - t0));
            else
                others.append(it.value());
        }
        std::sort(others.begin(), others.end());
        if (!others.isEmpty())
            result.othersLastS = seconds(others.last() - t0);
        for (const qint64 request : qAsConst(slowRequests)) {
            const auto next = std::upper_bound(others.cbegin(), others.cend(), request);
            if (next == others.cend())
                continue;
            ++result.slowRequestsWhileOthersPending;
            result.longestHoldS = std::max(result.longestHoldS, seconds(*next - request));
        }
    }
    sim.stop();
    return result;
}

ConnectResult Bench::runConnect(const QString &name, int delayMs, const PlantSpec *background)
{
    Watchdog::instance().arm(
        connectTimeoutMs / 1000 + (background ? background->timeoutS : 0) + 2 * slackS, name);
    ConnectResult result;
    result.name = name;
    result.delayMs = delayMs;
    const std::unique_ptr<QWidget> window = newWindow();
    WindowDriver driver(window.get());
    if (!driver.isValid()) {
        result.note = QStringLiteral("the window lacks its named lists or Connect button");
        return result;
    }
    SimProcess pair(config.simulator, logPath(QStringLiteral("pair-%1").arg(delayMs)));
    QString error;
    if (!pair.start({QStringLiteral("--nodes"), QStringLiteral("2"), QStringLiteral("--host-names"),
                     QStringLiteral("--fixed-counters"), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--name"), QStringLiteral("pair"),
                     QStringLiteral("--delay"), QString::number(delayMs)},
                    2, &error)) {
        result.note = error;
        return result;
    }
    // Each node's video sender and receiver, listed by discovery and chosen from the lists.
    // The patches are not announced (fixed counters), so discovery does not take the nodes
    // up again meanwhile and the requests counted are the connect's own.
    const QString senderNode = QStringLiteral("pair-1");
    const QString receiverNode = QStringLiteral("pair-2");
    if (!Wait::until([&] { return driver.listed() >= pairEntries; }, pairListedTimeoutMs)
        || !driver.chooseNodes(senderNode, receiverNode)) {
        result.note = QStringLiteral("the two nodes were not listed");
        return result;
    }
    // Discovery merges each node more than once and the choice checks both: the click
    // waits until neither node has been asked anything for a while.
    const qint64 quietUs = (quietMs + 4 * delayMs) * 1000LL;
    const bool quiet = Wait::until(
        [&] {
            const QList<SimLogLine> lines = pair.log();
            return !lines.isEmpty() && SimLog::nowUs() - lines.last().us > quietUs;
        },
        pairListedTimeoutMs);
    if (!quiet) {
        result.note = QStringLiteral("the two nodes were still being asked");
        return result;
    }

    qint64 clickStart = 0;
    qint64 clickEnd = 0;
    const auto click = [&] {
        clickStart = SimLog::nowUs();
        if (background)
            result.entriesAtClick = driver.listed();
        driver.clickConnect();
        clickEnd = SimLog::nowUs();
    };
    SimProcess plant(config.simulator, logPath(QStringLiteral("background")));
    bool armed = false;
    if (background) {
        // The operator presses Connect with discovery in full flow: a tenth of the plant
        // listed.
        const int clickAt = 2 * background->nodes * background->endpoints / 10;
        driver.onEntry([&, clickAt] {
            if (!armed && driver.listed() >= clickAt) {
                armed = true;
                QTimer::singleShot(0, click);
            }
        });
        if (!plant.start(plantArguments(*background), background->nodes, &error)) {
            result.note = error;
            return result;
        }
    } else {
        QTimer::singleShot(0, click);
    }

    QList<SimLogLine> lines;
    const bool done = Wait::until(
        [&] {
            if (clickEnd == 0)
                return false;
            if (!driver.messages().isEmpty())
                return true;
            lines = pair.log();
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const SimLogLine &line) {
                                     return line.us >= clickStart && line.node == receiverNode
                                         && isReceiverPatch(line);
                                 })
                >= patchesPerConnect;
        },
        connectTimeoutMs + (background ? background->timeoutS * 1000 : 0));
    plant.kill();
    lines = pair.log();
    qint64 lastPatch = 0;
    for (const SimLogLine &line : qAsConst(lines)) {
        if (line.us >= clickStart && line.node == receiverNode && isReceiverPatch(line))
            lastPatch = std::max(lastPatch, line.us);
    }
    for (const SimLogLine &line : qAsConst(lines)) {
        if (line.us >= clickStart && line.us <= std::max(lastPatch, clickEnd))
            ++result.requests;
    }
    if (!driver.messages().isEmpty())
        result.note = driver.messages().join(QStringLiteral(" / ")).simplified();
    else if (clickEnd == 0)
        result.note = QStringLiteral("too few entries appeared to press Connect at");
    else if (!done)
        result.note = QStringLiteral("no three receiver patches in time");
    if (clickEnd > 0)
        result.wallMs = (std::max(clickEnd, lastPatch + delayMs * 1000LL) - clickStart) / 1e3;
    plant.stop();
    pair.stop();
    return result;
}

double Bench::childStartupMs(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QElapsedTimer clock;
    double shownMs = -1;
    QByteArray output;
    // Woken by the child's output itself: a polling wait would add its period.
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        output += child.readAllStandardOutput();
        if (output.contains("shown") && shownMs < 0) {
            shownMs = clock.nsecsElapsed() / 1e6;
            loop.quit();
        }
    });
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(slackS * 1000, &loop, &QEventLoop::quit);
    clock.start();
    child.start(program, arguments);
    loop.exec();
    if (!child.waitForFinished(slackS * 1000))
        child.kill();
    return shownMs;
}

StartupResult Bench::runStartup(int runs)
{
    Watchdog::instance().arm(runs * 2 * slackS, QStringLiteral("start-up"));
    StartupResult result;
    QVector<double> window;
    QVector<double> minimal;
    // Alternating, so that both see the same machine.
    for (int i = 0; i < runs; ++i) {
        window.append(childStartupMs(config.self, {QStringLiteral("--startup-probe")}));
        minimal.append(childStartupMs(config.minimalWindow, {}));
    }
    result.windowMs = median(window);
    result.minimalMs = median(minimal);
    result.runs = runs;
    return result;
}
