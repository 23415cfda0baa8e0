#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One line of the simulator's request log.
struct SimLogLine
{
    qint64 us = 0; // since the epoch
    QString node;
    QByteArray method; // "ANNOUNCE" for a node's first announcement
    QByteArray target;
    int status = 0;

    bool isRequest() const { return method != "ANNOUNCE"; }
};

namespace SimLog {

QList<SimLogLine> read(const QString &path);
// Microseconds since the epoch, on the clock the simulator writes.
qint64 nowUs();
inline double seconds(qint64 us)
{
    return us / 1e6;
}

} // namespace SimLog
