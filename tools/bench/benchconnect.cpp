#include "bench.h"

#include "simlog.h"
#include "simprocess.h"
#include "wait.h"
#include "watchdog.h"
#include "windowdriver.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int connectTimeoutMs = 60000;
// Without requests for this long, discovery and the light checks are done with a node.
constexpr int quietMs = 1500;
// Both nodes' video sender and receiver.
constexpr int pairEntries = 4;
constexpr int pairListedTimeoutMs = 20000;
// Video, audio and data each end with a PATCH of a receiver's staged parameters, or all three
// with one POST of the receivers' bulk interface.
constexpr int patchesPerConnect = 3;

int receiverPatchesIn(const SimLogLine &line)
{
    if (line.method == "PATCH" && line.target.contains("/single/receivers/"))
        return 1;
    if (line.method == "POST" && line.target.endsWith("/bulk/receivers"))
        return patchesPerConnect;
    return 0;
}

} // namespace

ConnectResult Bench::runConnect(const QString &name, int delayMs, const PlantLayout *background,
                                bool bulk)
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
    QStringList arguments {QStringLiteral("--nodes"),      QStringLiteral("2"),
                           QStringLiteral("--host-names"), QStringLiteral("--fixed-counters"),
                           QStringLiteral("--port"),       QStringLiteral("0"),
                           QStringLiteral("--name"),       QStringLiteral("pair"),
                           QStringLiteral("--delay"),      QString::number(delayMs)};
    if (!bulk)
        arguments.append(QStringLiteral("--no-bulk"));
    if (!pair.start(arguments, 2, &error)) {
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
            int patches = 0;
            for (const SimLogLine &line : qAsConst(lines)) {
                if (line.us >= clickStart && line.node == receiverNode)
                    patches += receiverPatchesIn(line);
            }
            return patches >= patchesPerConnect;
        },
        connectTimeoutMs + (background ? background->timeoutS * 1000 : 0));
    plant.kill();
    lines = pair.log();
    qint64 lastPatch = 0;
    for (const SimLogLine &line : qAsConst(lines)) {
        if (line.us >= clickStart && line.node == receiverNode && receiverPatchesIn(line) > 0)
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
