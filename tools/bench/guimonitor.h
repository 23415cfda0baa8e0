#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// What the operator's machine sees of the application: the largest gap between the ticks
// of a 5 ms timer on the GUI thread, the peak resident memory and the most descriptors open.
class GuiMonitor : public QObject
{
    Q_OBJECT

public:
    explicit GuiMonitor(QObject *parent = nullptr);

    // Starts a new measurement, the peak memory included (Linux: /proc/self/clear_refs).
    void reset();
    double largestGapMs() const { return maxGapNs / 1e6; }
    // The largest gap since the last call (or the reset), for one phase of a measurement; the
    // gap the thread is in at the call counts up to the call, and after it for the next phase.
    double takePhaseGapMs();
    int peakDescriptors() const { return maxDescriptors; }
    // How long the GUI thread has gone without a gap over stallMs (since the reset at most).
    double quietForMs() const;
    static constexpr int stallMs = 50;
    // VmHWM, in MB.
    static double peakRssMb();
    // VmRSS, in MB.
    static double rssMb();
    static int openDescriptors();

private:
    void onTick();
    static double statusMb(const QByteArray &key);

    QTimer timer;
    QElapsedTimer clock;
    qint64 lastTickNs = 0;
    qint64 maxGapNs = 0;
    qint64 phaseGapNs = 0;
    qint64 phaseStartNs = 0;
    qint64 lastStallNs = 0; // when the last gap over stallMs ended
    int ticks = 0;
    int maxDescriptors = 0;
};
