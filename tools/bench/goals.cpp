/*
 * Collects a run's figures as rows, in the order they are added, and counts goals from those same
 * rows, so the tallies cannot drift from the table.
 */
#include "goals.h"

#include <algorithm>

namespace {

QString shown(double value, const QString &unit, int decimals)
{
    // 1.5 with two decimals reads "1.50x" for the unit "x" but "1.50 ms" for "ms".
    const QString number = QString::number(value, 'f', decimals);
    if (unit.isEmpty() || unit == QLatin1String("x"))
        return number + unit;
    return number + QLatin1Char(' ') + unit;
}

} // namespace

void Goals::atMost(const QString &name, double measured, double limit, const QString &unit,
                   int decimals)
{
    // Zero counts as measured, and a figure equal to the limit meets it.
    const bool known = measured >= 0;
    all.append({name, QStringLiteral("at most ") + shown(limit, unit, decimals),
                known ? shown(measured, unit, decimals) : QStringLiteral("not measured"),
                known && measured <= limit});
}

void Goals::holds(const QString &name, const QString &goal, const QString &latest, bool met)
{
    all.append({name, goal, latest, met});
}

void Goals::info(const QString &name, const QString &latest)
{
    // The empty goal keeps this row out of both counts, whatever its met flag says.
    all.append({name, QString(), latest, false});
}

int Goals::goalCount() const
{
    return int(std::count_if(all.cbegin(), all.cend(),
                             [](const Row &row) { return !row.goal.isEmpty(); }));
}

int Goals::metCount() const
{
    return int(std::count_if(all.cbegin(), all.cend(),
                             [](const Row &row) { return !row.goal.isEmpty() && row.met; }));
}
