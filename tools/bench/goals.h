#pragma once

#include <QList>
#include <QString>

// The benchmark's goals and how one run did against each, as one table. A goal is one line
// in goalsOf (benchgoals.cpp), where every figure of the run is at hand:
//
//     goals.atMost(QStringLiteral("500 x 8: last entry / floor"), lastEntry / floor, 1.5, "x");
//
// A figure that was not measured (negative) counts as not met.
class Goals
{
public:
    struct Row
    {
        QString name;
        QString goal; // empty: shown for information only
        QString latest;
        bool met = false;
    };

    // decimals: of the figure and the limit as shown.
    void atMost(const QString &name, double measured, double limit, const QString &unit,
                int decimals = 2);
    // A goal that holds or not, with the figure that tells it.
    void holds(const QString &name, const QString &goal, const QString &latest, bool met);
    void info(const QString &name, const QString &latest);

    const QList<Row> &rows() const { return all; }
    int goalCount() const;
    int metCount() const;

private:
    QList<Row> all;
};
