#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// Paces the reads of a node that changes told by others prompt (a registry's grains): the
// first ask is due at once, later ones within the interval come due together once it has
// passed. However fast the changes come, a node is read at most once an interval.
class NodeReadPacer : public QObject
{
    Q_OBJECT

public:
    explicit NodeReadPacer(int intervalMs = 1000, QObject *parent = nullptr);

    void ask(const QString &nodeAddress);

signals:
    void due(const QString &nodeAddress);

private:
    struct Pace
    {
        qint64 lastMs = 0;
        bool waiting = false;
    };

    void onTimer();
    void schedule();

    const int intervalMs;
    QElapsedTimer clock;
    // The nodes read within the interval or waiting; the rest are let go.
    QHash<QString, Pace> paces;
    QTimer timer;
};
