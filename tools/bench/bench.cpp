/*
 * Times requests to a simulator node and the first frames of child programs, and prepares the
 * windows and simulator arguments for other measurements. Samples are reduced to medians, where -1
 * means there were none. The round trip is also kept in rttMs, so it has to be measured before
 * anything reads roundTripMs(). Both measurements arm the watchdog first and then wait in an event
 * loop that the awaited signal or a timer ends.
 */
#include "bench.h"

#include "simprocess.h"
#include "watchdog.h"

#include "app/applicationsetup.h"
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

namespace {

constexpr int roundTripSamples = 20;
constexpr int replyTimeoutMs = 5000;

// Takes its own copy to sort. An even count gives the upper of the two middle values: 1, 2, 3, 4
// yields 3.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The two medians are taken separately and may come from different runs.
FirstFrameTimes medians(const QVector<FirstFrameTimes> &samples)
{
    QVector<double> painting;
    QVector<double> shown;
    for (const FirstFrameTimes &sample : samples) {
        painting.append(sample.paintingMs);
        shown.append(sample.shownMs);
    }
    return {median(painting), median(shown)};
}

} // namespace

Bench::Bench(const BenchConfig &config) : config(config) { }

QString Bench::logPath(const QString &name) const
{
    return logs.filePath(name + QStringLiteral(".log"));
}

std::unique_ptr<QWidget> Bench::newWindow(const QVariantMap &settings)
{
    // No state from an earlier window: no stored devices or last addresses.
    {
        // The inner scope destroys the settings object, which writes its changes, before the
        // window is built.
        QSettings stored(QString::fromLatin1(AppIdentity::organisationName),
                         QString::fromLatin1(AppIdentity::applicationName));
        stored.clear();
        for (auto it = settings.begin(); it != settings.end(); ++it)
            stored.setValue(it.key(), it.value());
    }
    auto window = std::make_unique<MainWindow>();
    ApplicationSetup::setIconAfterFirstPaint(window.get());
    window->show();
    return window;
}

QStringList Bench::plantArguments(const PlantLayout &layout) const
{
    QStringList arguments {QStringLiteral("--nodes"),     QString::number(layout.nodes),
                           QStringLiteral("--port"),      QStringLiteral("0"),
                           QStringLiteral("--name"),      layout.prefix,
                           QStringLiteral("--host-names")};
    arguments << endpointArguments(layout.endpoints);
    if (layout.announceOverS > 0)
        arguments << QStringLiteral("--announce-over") << QString::number(layout.announceOverS);
    // Node 3 with a delay of 200 ms becomes "--delay 3:200"; zero leaves the option out.
    if (layout.slowNode > 0)
        arguments << QStringLiteral("--delay")
                  << QStringLiteral("%1:%2").arg(layout.slowNode).arg(layout.slowDelayMs);
    return arguments;
}

// Each of the six kinds gets the same count, so 2 endpoints make 12 in total.
QStringList Bench::endpointArguments(int endpoints)
{
    QStringList arguments;
    for (const char *count : {"video-senders", "audio-senders", "data-senders", "video-receivers",
                              "audio-receivers", "data-receivers"})
        arguments << QStringLiteral("--%1").arg(QLatin1String(count)) << QString::number(endpoints);
    return arguments;
}

// A simulator that fails to start returns -1 and leaves rttMs as it was, whereas a run without
// samples stores the -1.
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
    // The arguments fix no port, so the address has to come from the running simulator.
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
        // With the loop as its receiver the timer dies at the end of the round and cannot cut a
        // later one short.
        QTimer::singleShot(replyTimeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        // Round 0 includes the connection set-up and is dropped, so 21 requests give at most 20
        // samples.
        if (i > 0 && reply->error() == QNetworkReply::NoError)
            samples.append(ms);
        delete reply;
    }
    rttMs = median(samples);
    return rttMs;
}

FirstFrameTimes Bench::childStartup(const QString &program, const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QElapsedTimer clock;
    FirstFrameTimes times;
    QByteArray output;
    // Woken by the child's output itself: a polling wait would add its period.
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        // Output is gathered because a word may arrive split over two reads. A negative time means
        // not yet seen, so later output does not overwrite the first time.
        output += child.readAllStandardOutput();
        const double ms = clock.nsecsElapsed() / 1e6;
        if (output.contains("painting") && times.paintingMs < 0)
            times.paintingMs = ms;
        if (output.contains("shown") && times.shownMs < 0) {
            times.shownMs = ms;
            loop.quit();
        }
    });
    // A child that ends without reporting "shown" also ends the wait, and the missing times stay
    // negative.
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(slackS * 1000, &loop, &QEventLoop::quit);
    // Started before the process is, so that its creation counts as part of the start-up.
    clock.start();
    child.start(program, arguments);
    loop.exec();
    // Lets the child end by itself before it is killed. The wait also returns false if the child
    // has already ended, and then kill() has nothing to do.
    if (!child.waitForFinished(slackS * 1000))
        child.kill();
    return times;
}

StartupResult Bench::runStartup(int runs)
{
    // Allows one slack for each of the three children in a run: 5 runs give 900 seconds.
    Watchdog::instance().arm(runs * 3 * slackS, QStringLiteral("start-up"));
    QVector<FirstFrameTimes> window;
    QVector<FirstFrameTimes> sameLook;
    QVector<FirstFrameTimes> minimal;
    // Alternating, so that all see the same machine; the main window and its same-look
    // yardstick from the same program, which they start alike.
    for (int i = 0; i < runs; ++i) {
        window.append(childStartup(config.self, {QStringLiteral("--startup-probe")}));
        sameLook.append(childStartup(config.self, {QStringLiteral("--same-look-probe")}));
        minimal.append(childStartup(config.minimalWindow, {}));
    }
    return {medians(window), medians(sameLook), medians(minimal), runs};
}
