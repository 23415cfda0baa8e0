#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// Runs the merges of nodes into the device lists one after the other. A merge waits for the
// node's answers in local event loops, where further discovery events and timers arrive; run
// nested inside each other they would reach the client's nesting limit, and the refused
// merges would lose their nodes for good. So a merge that arrives while one runs is queued and
// the outermost call drains the queue; each merge keeps its blocking, straight-line form.
class MergeQueue : public QObject
{
    Q_OBJECT

public:
    explicit MergeQueue(QObject *parent = nullptr);

    // Runs the merge now, or after those that are running or waiting.
    void run(std::function<void()> merge);

private:
    void drain();

    QList<std::function<void()>> pending;
    bool draining = false;
    QTimer retryTimer;
};
