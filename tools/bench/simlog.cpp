/*
 * Reads the request log into records and gives the current time in the same unit, so the two can
 * be subtracted.
 */
#include "simlog.h"

#include <QFile>

#include <chrono>

namespace SimLog {

QList<SimLogLine> read(const QString &path)
{
    QList<SimLogLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &text : file.readAll().split('\n')) {
        const QList<QByteArray> fields = text.split(' ');
        // Drops the empty piece after the last newline and every line without exactly five fields.
        if (fields.size() != 5)
            continue;
        lines.append({fields.at(0).toLongLong(), QString::fromUtf8(fields.at(1)), fields.at(2),
                      fields.at(3), fields.at(4).toInt()});
    }
    return lines;
}

qint64 nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace SimLog
