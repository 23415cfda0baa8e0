/*
 * Adds a run to the history as one Markdown table row, writing the heading first if the file is
 * missing or empty, and counts the cores open to the process.
 */
#include "history.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <sched.h>

namespace {

// A table cell holds no "|" of its own.
QString cell(QString text)
{
    // A "|" left in the text would start another column: "a|b" becomes "a/b".
    return text.replace(QLatin1Char('|'), QLatin1Char('/'));
}

} // namespace

bool appendHistory(const QString &path, const HistoryEntry &entry, const Goals &goals,
                   QString *error)
{
    QFile file(path);
    // Asked before opening, since opening for append creates a missing file.
    const bool isNew = !file.exists() || file.size() == 0;
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    if (isNew)
        out << "# Benchmark history\n\n"
            << "Written by the benchmark (tools/bench), one line per run; docs/benchmark.md says "
               "how the figures are taken. Goals not met are in bold.\n\n"
            << "| run at (UTC) | commit | cores | run | goals met | figures |\n"
            << "|---|---|---|---|---|---|\n";
    QStringList figures;
    for (const Goals::Row &row : goals.rows()) {
        const QString figure = row.name + QLatin1Char(' ') + row.latest;
        // Rows for information have no goal and so stay plain.
        figures.append(!row.goal.isEmpty() && !row.met ? QStringLiteral("**%1**").arg(figure)
                                                       : figure);
    }
    out << "| " << QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
        << " | " << cell(entry.commit) << " | " << entry.cores << " | " << cell(entry.run) << " | "
        << goals.metCount() << " of " << goals.goalCount() << " | "
        << cell(figures.join(QStringLiteral("; "))) << " |\n";
    // The stream buffers its text: flushed here, a failed write shows in file.error() before
    // success is reported.
    out.flush();
    if (file.error() != QFileDevice::NoError) {
        *error = file.errorString();
        return false;
    }
    return true;
}

int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Bound to two cores, the process gets 2; 0 means the affinity could not be read.
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}
