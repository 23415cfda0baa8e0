/*
 * Limits how often each node is reported as due: ask() emits due() at once or marks the node as
 * waiting, and one shared single-shot timer serves the waiting ones later. Both work on the same
 * hash of last read times. A change to that hash re-arms the timer through schedule().
 */
#include "app/nodereadpacer.h"

#include <algorithm>
#include <limits>

NodeReadPacer::NodeReadPacer(int intervalMs, QObject *parent)
    : QObject(parent), intervalMs(intervalMs)
{
    clock.start();
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &NodeReadPacer::onTimer);
}

void NodeReadPacer::ask(const QString &nodeAddress)
{
    const qint64 now = clock.elapsed();
    const auto known = paces.find(nodeAddress);
    if (known == paces.end() || now - known->lastMs >= intervalMs) {
        paces.insert(nodeAddress, {now, false});
        emit due(nodeAddress);
        schedule();
        return;
    }
    // With an interval of 1000 ms, asks at 0, 300 and 600 ms give due() at 0 and at about 1000.
    if (!known->waiting) {
        known->waiting = true;
        schedule();
    }
}

void NodeReadPacer::onTimer()
{
    const qint64 now = clock.elapsed();
    QStringList dueNow;
    for (auto it = paces.begin(); it != paces.end();) {
        if (now - it->lastMs < intervalMs) {
            ++it;
        } else if (it->waiting) {
            it->lastMs = now;
            it->waiting = false;
            dueNow.append(it.key());
            ++it;
        } else {
            it = paces.erase(it);
        }
    }
    // Emitted after the walk, as a slot calling ask() would insert into paces and upset the
    // iterator.
    for (const QString &node : dueNow)
        emit due(node);
    schedule();
}

void NodeReadPacer::schedule()
{
    // Wakes for the earliest node whose interval ends, to read it or let it go.
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const Pace &pace : qAsConst(paces))
        earliest = std::min(earliest, pace.lastMs + intervalMs);
    if (paces.isEmpty())
        timer.stop();
    else
        timer.start(int(std::max<qint64>(0, earliest - clock.elapsed())));
}
