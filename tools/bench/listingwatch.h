#pragma once

#include <QString>
#include <QtGlobal>

class WindowDriver;

// Follows a plant's listing until every entry is in the lists, the plant's time is up, or
// nothing new has come for a while.
class ListingWatch
{
public:
    // t0 in microseconds since the epoch, as SimLog::nowUs().
    ListingWatch(const WindowDriver &driver, int expected, qint64 t0, int timeoutS, qint64 stallUs);

    // Counts again; true once the listing is over, either way.
    bool over();

    int listed() const { return count; }
    bool complete() const { return count >= expected; }
    // Why the listing stopped short; empty when it is complete or still going.
    const QString &note() const { return reason; }

private:
    const WindowDriver &driver;
    int expected;
    qint64 t0;
    int timeoutS;
    qint64 stallUs;
    qint64 lastProgress;
    int count = 0;
    QString reason;
};
