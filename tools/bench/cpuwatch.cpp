#include "cpuwatch.h"

#include "simlog.h"

#include <QFile>

#include <unistd.h>

namespace {

constexpr int sampleMs = 100;
constexpr double busyShare = 0.1;

// utime + stime of one process, in seconds; 0 when it cannot be read.
double processCpuSeconds(qint64 pid)
{
    QFile stat(pid == 0 ? QStringLiteral("/proc/self/stat")
                        : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and parentheses: the fields follow its last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

CpuWatch::CpuWatch(const QList<qint64> &pids, QObject *parent) : QObject(parent), pids(pids)
{
    lastCpuS = cpuSeconds();
    lastSampleUs = SimLog::nowUs();
    busyUs = lastSampleUs;
    connect(&timer, &QTimer::timeout, this, &CpuWatch::sample);
    timer.start(sampleMs);
}

double CpuWatch::msSinceBusy() const
{
    return (SimLog::nowUs() - busyUs) / 1e3;
}

void CpuWatch::sample()
{
    const double cpuS = cpuSeconds();
    const qint64 nowUs = SimLog::nowUs();
    if (cpuS - lastCpuS > busyShare * (nowUs - lastSampleUs) / 1e6)
        busyUs = nowUs;
    lastCpuS = cpuS;
    lastSampleUs = nowUs;
}

double CpuWatch::cpuSeconds() const
{
    double total = 0;
    for (const qint64 pid : pids)
        total += processCpuSeconds(pid);
    return total;
}
