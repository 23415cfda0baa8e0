/*
 * Single-shot timers that keep an absolute deadline on one of two clocks: the system's, where a
 * QTimer does the waiting, or a manual one, where advance() does the firing. Both paths reset the
 * deadline before they emit timeout(), so a slot can start the same timer again.
 */
#include "mdns/timer.h"

#include <QElapsedTimer>
#include <QList>

#include <limits>

namespace QMdnsEngine {

namespace {

struct ManualClock
{
    bool enabled = false;
    qint64 now = 0;
    QList<Timer *> timers;
};

ManualClock &manualClock()
{
    static ManualClock clock;
    return clock;
}

qint64 systemNow()
{
    // Started by its thread-safe initialisation: servers may run in more than one thread.
    static const QElapsedTimer elapsed = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return elapsed.elapsed();
}

} // namespace

Timer::Timer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Timer::onSystemTimeout);
}

Timer::~Timer()
{
    // The list holds raw pointers, so a destroyed timer must leave it before advance() looks
    // again.
    manualClock().timers.removeAll(this);
}

void Timer::start(qint64 msec)
{
    m_deadline = now() + qMax<qint64>(msec, 0);
    if (manualClock().enabled) {
        if (!manualClock().timers.contains(this))
            manualClock().timers.append(this);
    } else {
        startSystemTimer();
    }
}

void Timer::stop()
{
    m_deadline = -1;
    m_timer.stop();
    manualClock().timers.removeAll(this);
}

qint64 Timer::now()
{
    return manualClock().enabled ? manualClock().now : systemNow();
}

void Timer::setManualClock(bool manual)
{
    manualClock().enabled = manual;
    manualClock().now = systemNow();
}

void Timer::advance(qint64 msec)
{
    // With the clock at 1000 and timers due at 1200 and 1400, advance(500) fires the first with
    // now() at 1200; if its slot calls start(100), that timer fires again at 1300, before the
    // other. The search starts afresh after each firing because slots may start, stop or delete
    // timers.
    ManualClock &clock = manualClock();
    const qint64 target = clock.now + msec;
    for (;;) {
        Timer *next = nullptr;
        for (Timer *timer : qAsConst(clock.timers)) {
            if (timer->m_deadline <= target && (!next || timer->m_deadline < next->m_deadline))
                next = timer;
        }
        if (!next)
            break;
        // A deadline already past must not turn the clock back.
        clock.now = qMax(clock.now, next->m_deadline);
        clock.timers.removeAll(next);
        next->m_deadline = -1;
        emit next->timeout();
    }
    clock.now = target;
}

void Timer::startSystemTimer()
{
    const qint64 remaining = qMax<qint64>(m_deadline - now(), 0);
    m_timer.start(int(qMin<qint64>(remaining, std::numeric_limits<int>::max())));
}

void Timer::onSystemTimeout()
{
    // Long delays exceed what QTimer takes at once; wait again for the rest.
    if (now() < m_deadline) {
        // A coarse QTimer may also fire slightly early; waiting again keeps timeout() from coming
        // before the deadline.
        startSystemTimer();
        return;
    }
    m_deadline = -1;
    emit timeout();
}

} // namespace QMdnsEngine
