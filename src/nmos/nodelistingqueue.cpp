/*
 * Runs node listings a limited number at a time, first come, first served. Requests wait under a
 * text key, with a queue of keys for the order. Starts are first scheduled through the event loop;
 * after that, each finished listing starts the next.
 */
#include "nmos/nodelistingqueue.h"

#include "nmos/nmoslogging.h"

#include <QNetworkAccessManager>
#include <QTimer>

namespace {

QString keyOf(const NodeListing::Node &node)
{
    return node.address + QLatin1Char('\n') + node.name + QLatin1Char('\n') + node.shownAddress
        + QLatin1Char('\n') + node.version;
}

} // namespace

NodeListingQueue::NodeListingQueue(QObject *parent) : QObject(parent) { }

void NodeListingQueue::list(const NodeListing::Node &node, Done done)
{
    const QString key = keyOf(node);
    auto found = waiting.find(key);
    if (found != waiting.end()) {
        found->done.append(std::move(done));
        return;
    }
    // Checked after the join above, so a node already waiting gains its callback even when the
    // queue is full.
    if (order.size() >= maxQueued) {
        qCWarning(lcNmos).noquote()
            << "Too many nodes waiting to be listed; not listing" << node.address;
        return;
    }
    waiting.insert(key, {node, {std::move(done)}});
    order.enqueue(key);
    scheduleStart();
}

void NodeListingQueue::hold()
{
    ++holds;
}

void NodeListingQueue::release()
{
    if (holds > 0 && --holds == 0)
        scheduleStart();
}

void NodeListingQueue::scheduleStart()
{
    // From the event loop, so that a caller's own state is settled before any answer, and
    // once for all the nodes asked for meanwhile.
    if (!startScheduled) {
        startScheduled = true;
        QTimer::singleShot(0, this, [this] {
            startScheduled = false;
            startNext();
        });
    }
}

void NodeListingQueue::startNext()
{
    while (holds == 0 && runningCount < maxRunning && !order.isEmpty()) {
        // Taken out before it starts, so a request for the same node during its listing queues
        // anew instead of joining it.
        const Waiting next = waiting.take(order.dequeue());
        ++runningCount;
        if (!manager)
            manager = new QNetworkAccessManager(this);
        auto *listing = new NodeListing(manager, next.node, this);
        connect(listing, &NodeListing::finished, this,
                [this, done = next.done](const NodeListing::Result &result) {
                    --runningCount;
                    for (const Done &callback : done)
                        callback(result);
                    // Waiting nodes start before the idle check, so idle() is not emitted between
                    // one listing and the next.
                    startNext();
                    if (isIdle())
                        emit idle();
                });
    }
}
