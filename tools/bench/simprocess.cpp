/*
 * Runs the simulator as a child process and follows it through the lines it prints. start()
 * launches it and spins the event loop, in which readOutput() fills the addresses and URLs that
 * the waiting conditions test. The Watchdog knows the process id from the launch until stop() or
 * kill() withdraws it.
 */
#include "simprocess.h"

#include "wait.h"
#include "watchdog.h"

#include <QFile>

namespace {
constexpr int startTimeoutMs = 60000;
constexpr int stopTimeoutMs = 10000;
} // namespace

SimProcess::SimProcess(const QString &program, const QString &logPath, QObject *parent)
    : QObject(parent), program(program), logPath(logPath)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process, &QProcess::readyReadStandardOutput, this, &SimProcess::readOutput);
}

SimProcess::~SimProcess()
{
    stop();
}

bool SimProcess::start(const QStringList &arguments, int nodes, QString *error)
{
    // Without this, log() could return the lines of an earlier run.
    QFile::remove(logPath);
    process.start(program, arguments + QStringList {QStringLiteral("--request-log"), logPath});
    if (process.waitForStarted()) {
        pid = process.processId();
        Watchdog::instance().addChild(pid);
    }
    // A simulator that fails to launch or exits early ends the wait at once instead of after 60 s,
    // so the count has to be tested again below.
    const bool ready = Wait::until(
        [&] { return nodeAddresses.size() >= nodes || process.state() == QProcess::NotRunning; },
        startTimeoutMs);
    if (ready && nodeAddresses.size() >= nodes)
        return true;
    *error = QStringLiteral("the simulator did not start %1 nodes (%2 reported)")
                 .arg(nodes)
                 .arg(nodeAddresses.size());
    return false;
}

void SimProcess::readOutput()
{
    pending += process.readAllStandardOutput();
    int newline;
    // Output arrives in arbitrary pieces: an unfinished line stays in pending until its newline
    // comes.
    while ((newline = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(newline).trimmed();
        pending.remove(0, newline + 1);
        // Node "label" at host:port
        const QString last = QString::fromUtf8(line.mid(line.lastIndexOf(' ') + 1));
        if (line.startsWith("Node "))
            nodeAddresses.append(last);
        // Registry at <url>, Control at <url>
        else if (line.startsWith("Registry at "))
            registry = last;
        else if (line.startsWith("Control at "))
            control = last;
    }
}

bool SimProcess::awaitRegistry(int timeoutMs)
{
    Wait::until(
        [this] {
            return (!registry.isEmpty() && !control.isEmpty())
                || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return !registry.isEmpty() && !control.isEmpty();
}

void SimProcess::stop()
{
    forget();
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!Wait::until([this] { return process.state() == QProcess::NotRunning; }, stopTimeoutMs))
        process.kill();
    process.waitForFinished(stopTimeoutMs);
}

// Keeps the Watchdog from signalling an id that the system may have given to another process
// since. A second call does nothing, as pid is then 0.
void SimProcess::forget()
{
    if (pid != 0)
        Watchdog::instance().removeChild(pid);
    pid = 0;
}

void SimProcess::kill()
{
    forget();
    if (process.state() != QProcess::NotRunning)
        process.kill();
}
