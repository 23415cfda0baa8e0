#include "support/zeroconfpeer.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
constexpr int answerTimeoutMs = 30000;

QJsonObject serviceCommand(const QString &op, const QString &name, const QString &type,
                           quint16 port, const QJsonObject &txt, const QString &host)
{
    return {{"op", op},
            {"name", name},
            {"type", type},
            {"port", port},
            {"txt", txt},
            {"host", host.isEmpty() ? name + QStringLiteral(".local.") : host},
            {"addresses", QJsonArray {"127.0.0.1"}}};
}
} // namespace

ZeroconfPeer::ZeroconfPeer() = default;

ZeroconfPeer::~ZeroconfPeer()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(2000);
}

bool ZeroconfPeer::start()
{
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/support/zeroconf_peer.py")});
    if (!process.waitForStarted())
        return false;
    if (!process.waitForReadyRead(answerTimeoutMs))
        return false;
    return process.readLine().trimmed() == "ready";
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

QString ZeroconfPeer::errors()
{
    return QString::fromUtf8(process.readAllStandardError());
}

// The peer answers each command with one line; the caller's event loop is not run while
// waiting, which is fine because the peer is another process.
bool ZeroconfPeer::command(const QJsonObject &command)
{
    process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    const QByteArray expected = "done " + command.value("op").toString().toUtf8() + ' '
        + command.value("name").toString().toUtf8();
    QDeadlineTimer deadline(answerTimeoutMs);
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return process.readLine().trimmed() == expected;
}
