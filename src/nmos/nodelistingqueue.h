#pragma once

#include "nmos/nodelisting.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// Lists nodes a few at a time, in the order they were asked for, so that a plant's worth of
// nodes reported at once neither floods the network nor keeps a connection per node, and a
// slow node holds only its own place. A node asked for again while it still waits its turn
// is listed once for both.
//
// The listings ask every node to close its connection after the answer ("Connection: close",
// see DirectReply), so that no descriptor stays open per node. The replies go over sockets
// of their own; the queue's one network manager only owns them.
class NodeListingQueue : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const NodeListing::Result &)>;

    // Nodes listed at once, NodeListing::requestsPerNode requests each.
    static constexpr int maxRunning = 16;
    // Nodes waiting their turn; one more is refused with a warning.
    static constexpr int maxQueued = 100000;

    explicit NodeListingQueue(QObject *parent = nullptr);

    // done() gets the node's entries; never called from inside this call.
    void list(const NodeListing::Node &node, Done done);

    // While held, no further listing starts; those under way finish. Holds nest.
    void hold();
    void release();

    int queued() const { return order.size(); }
    int running() const { return runningCount; }
    bool isIdle() const { return order.isEmpty() && runningCount == 0; }

signals:
    // Nothing waits or runs any more.
    void idle();

private:
    struct Waiting
    {
        NodeListing::Node node;
        QList<Done> done;
    };

    void scheduleStart();
    void startNext();

    QQueue<QString> order;
    QHash<QString, Waiting> waiting;
    int runningCount = 0;
    bool startScheduled = false;
    int holds = 0;
    // Made at the first listing: the first manager of a process loads the bearer plugins.
    QNetworkAccessManager *manager = nullptr;
};
