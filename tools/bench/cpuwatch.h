#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

// Whether processes are still working: their CPU time (Linux: /proc/<pid>/stat), sampled
// every 100 ms. A window whose own thread is quiet may still be taking in the registry on
// its reader's thread, and a simulator may still be writing what it will send.
class CpuWatch : public QObject
{
    Q_OBJECT

public:
    // pid 0: this process.
    explicit CpuWatch(const QList<qint64> &pids, QObject *parent = nullptr);

    // How long since the last sample in which the processes together used more than a tenth
    // of one core; msSinceBusy() and lastBusyUs() use the benchmark's clock (SimLog::nowUs).
    double msSinceBusy() const;
    qint64 lastBusyUs() const { return busyUs; }

private:
    void sample();
    double cpuSeconds() const;

    QList<qint64> pids;
    QTimer timer;
    double lastCpuS = 0;
    qint64 lastSampleUs = 0;
    qint64 busyUs = 0;
};
