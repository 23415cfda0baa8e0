#pragma once

#include <QObject>
#include <QTimer>

namespace QMdnsEngine {

/// Single-shot millisecond timer on the library's clock. All protocol timing (query
/// intervals, record lifetimes, probing) runs on it, so that tests can switch to a manual
/// clock and move time on without waiting.
class Timer : public QObject
{
    Q_OBJECT

public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    void start(qint64 msec);
    void stop();
    bool isActive() const { return m_deadline >= 0; }
    /// When an active timer fires, on the library's clock.
    qint64 deadline() const { return m_deadline; }

    /// Milliseconds on the library's monotonic clock.
    static qint64 now();

    /// Switches all timers to a manual clock that only advance() moves (for tests).
    static void setManualClock(bool manual);
    /// Moves the manual clock on by \a msec, firing due timers in deadline order.
    static void advance(qint64 msec);

signals:
    void timeout();

private:
    void onSystemTimeout();
    void startSystemTimer();

    QTimer m_timer;
    qint64 m_deadline = -1;
};

} // namespace QMdnsEngine
