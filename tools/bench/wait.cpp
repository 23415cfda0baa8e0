/*
 * Waits in a nested event loop, so timers and sockets are still served while a 5 ms timer polls
 * the condition.
 */
#include "wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace Wait {

bool until(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool met = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // Once the time is up, done() is not asked again and the result stays false.
        if (met || clock.elapsed() >= timeoutMs) {
            loop.quit();
            return;
        }
        met = done();
        if (met)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return met;
}

void settle(int ms)
{
    until([] { return false; }, ms);
}

} // namespace Wait
