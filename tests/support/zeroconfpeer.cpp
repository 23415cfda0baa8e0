/*
 * Drives a Python helper process over its standard input and output, with one JSON object per
 * line. Commands write a line and block until the matching answer arrives, so start() must have
 * succeeded first. Incoming lines pass through one shared queue: takeLine() removes just the line
 * it wants, while waitForEvent() also discards those ahead of its match.
 */
#include "support/zeroconfpeer.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {
constexpr int answerTimeoutMs = 30000;

QJsonObject serviceCommand(const QString &op, const QString &name, const QString &type,
                           quint16 port, const QJsonObject &txt, const QString &host)
{
    // An empty host falls back to the service name, so "Studio" gives "Studio.local."; the address
    // is loopback in either case.
    return {{"op", op},
            {"name", name},
            {"type", type},
            {"port", port},
            {"txt", txt},
            {"host", host.isEmpty() ? name + QStringLiteral(".local.") : host},
            {"addresses", QJsonArray {"127.0.0.1"}}};
}

QString eventOf(const QJsonObject &line)
{
    return line.value(QLatin1String("event")).toString();
}
} // namespace

ZeroconfPeer::ZeroconfPeer() = default;

ZeroconfPeer::~ZeroconfPeer()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Closing its input lets the peer end by itself; it is killed only if it still runs after 10
    // seconds. The last wait lets a killed process finish before QProcess is destroyed.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(2000);
}

bool ZeroconfPeer::start()
{
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/support/zeroconf_peer.py")});
    return process.waitForStarted() && !takeLine(QStringLiteral("ready")).isEmpty();
}

bool ZeroconfPeer::registerService(const QString &name, const QString &type, quint16 port,
                                   const QJsonObject &txt, const QString &host)
{
    return command(serviceCommand("register", name, type, port, txt, host));
}

bool ZeroconfPeer::updateService(const QString &name, const QString &type, quint16 port,
                                 const QJsonObject &txt, const QString &host)
{
    return command(serviceCommand("update", name, type, port, txt, host));
}

bool ZeroconfPeer::unregisterService(const QString &name, const QString &type)
{
    return command({{"op", "unregister"}, {"name", name}, {"type", type}});
}

bool ZeroconfPeer::browse(const QString &type)
{
    return command({{"op", "browse"}, {"type", type}});
}

QJsonObject ZeroconfPeer::waitForEvent(const QString &event, int timeoutMs)
{
    QJsonObject found;
    // qWaitFor() keeps the caller's event loop running. Lines are read before the process state is
    // checked, so events written just before an exit still count; an exit without a match and a
    // timeout both return an empty object.
    const bool ok = QTest::qWaitFor(
        [&] {
            readLines();
            while (!lines.isEmpty()) {
                const QJsonObject line = lines.takeFirst();
                if (eventOf(line) == event) {
                    found = line;
                    return true;
                }
            }
            return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return ok ? found : QJsonObject();
}

QString ZeroconfPeer::errors()
{
    return QString::fromUtf8(process.readAllStandardError());
}

// The peer answers each command with a "done" line.
bool ZeroconfPeer::command(const QJsonObject &command)
{
    process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    const QJsonObject answer = takeLine(QStringLiteral("done"));
    // A browse command has no name, and a missing name reads as empty on both sides. After a
    // timeout the answer is empty, and its missing op makes the command fail.
    return answer.value(QLatin1String("op")) == command.value(QLatin1String("op"))
        && answer.value(QLatin1String("name")).toString()
        == command.value(QLatin1String("name")).toString();
}

// The caller's event loop is not run while waiting, which is fine because the peer is another
// process; browse events that come first stay queued for waitForEvent().
QJsonObject ZeroconfPeer::takeLine(const QString &event)
{
    QDeadlineTimer deadline(answerTimeoutMs);
    for (;;) {
        readLines();
        for (int i = 0; i < lines.size(); ++i) {
            if (eventOf(lines.at(i)) == event)
                return lines.takeAt(i);
        }
        // A partial line or an unrelated event only starts another round against the same
        // deadline, so the 30 seconds cover the whole wait and not each read.
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
}

void ZeroconfPeer::readLines()
{
    // A half-received line stays in the process buffer until its newline arrives, since parsing a
    // fragment would give an empty object.
    while (process.canReadLine())
        lines.append(QJsonDocument::fromJson(process.readLine()).object());
}
