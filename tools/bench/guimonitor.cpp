#include "guimonitor.h"

#include <QDir>
#include <QFile>

namespace {
constexpr int tickMs = 5;
constexpr int ticksPerDescriptorCount = 20;
} // namespace

GuiMonitor::GuiMonitor(QObject *parent) : QObject(parent)
{
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &GuiMonitor::onTick);
    clock.start();
    timer.start(tickMs);
}

void GuiMonitor::reset()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    lastTickNs = clock.nsecsElapsed();
    maxGapNs = 0;
    phaseGapNs = 0;
    phaseStartNs = lastTickNs;
    lastStallNs = lastTickNs;
    maxDescriptors = openDescriptors();
}

void GuiMonitor::onTick()
{
    const qint64 now = clock.nsecsElapsed();
    maxGapNs = std::max(maxGapNs, now - lastTickNs);
    phaseGapNs = std::max(phaseGapNs, now - std::max(lastTickNs, phaseStartNs));
    if (now - lastTickNs > stallMs * 1000000LL)
        lastStallNs = now;
    lastTickNs = now;
    if (++ticks % ticksPerDescriptorCount == 0)
        maxDescriptors = std::max(maxDescriptors, openDescriptors());
}

double GuiMonitor::quietForMs() const
{
    return (clock.nsecsElapsed() - lastStallNs) / 1e6;
}

double GuiMonitor::takePhaseGapMs()
{
    // The interval the GUI thread is in when the phase ends belongs to this phase up to now
    // and to the next one from now: a stall that ends after the phase (a loop that never
    // returned to the event loop) is not charged to the next.
    const qint64 now = clock.nsecsElapsed();
    const double ms = std::max(phaseGapNs, now - std::max(lastTickNs, phaseStartNs)) / 1e6;
    phaseGapNs = 0;
    phaseStartNs = now;
    return ms;
}

double GuiMonitor::peakRssMb()
{
    return statusMb("VmHWM:");
}

double GuiMonitor::rssMb()
{
    return statusMb("VmRSS:");
}

double GuiMonitor::statusMb(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

int GuiMonitor::openDescriptors()
{
    // Less the one the listing itself holds open.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    return fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size() - 1;
}
