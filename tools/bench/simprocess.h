#pragma once

#include "simlog.h"

#include <QObject>
#include <QProcess>
#include <QStringList>

// One run of the node simulator in its own process, with its request log.
class SimProcess : public QObject
{
    Q_OBJECT

public:
    SimProcess(const QString &program, const QString &logPath, QObject *parent = nullptr);
    ~SimProcess() override;

    // Starts the simulator and waits until every node listens.
    bool start(const QStringList &arguments, int nodes, QString *error);
    // "host:port" of each node that has reported in, in node order.
    QStringList addresses() const { return nodeAddresses; }
    // Waits until the registry and the control endpoint have reported in (--registry,
    // --control); false when the simulator ended or timeoutMs passed first.
    bool awaitRegistry(int timeoutMs);
    // Their base URLs, once reported.
    QString registryUrl() const { return registry; }
    QString controlUrl() const { return control; }
    // 0 when not running.
    qint64 processId() const { return pid; }
    QList<SimLogLine> log() const { return SimLog::read(logPath); }
    // Goodbyes over multicast DNS first (SIGTERM), then the kill.
    void stop();
    // At once, without waiting: for use deep inside another wait.
    void kill();

private:
    void readOutput();
    void forget();

    QString program;
    QString logPath;
    QProcess process;
    QStringList nodeAddresses;
    QString registry;
    QString control;
    QByteArray pending;
    qint64 pid = 0;
};
