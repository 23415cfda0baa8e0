#include "app/mergequeue.h"

#include "nmos/nmosclient.h"

namespace {
// How often a queue that found no room for a request looks again.
constexpr int retryMs = 100;
} // namespace

MergeQueue::MergeQueue(QObject *parent) : QObject(parent)
{
    retryTimer.setSingleShot(true);
    retryTimer.setInterval(retryMs);
    connect(&retryTimer, &QTimer::timeout, this, &MergeQueue::drain);
}

void MergeQueue::run(std::function<void()> merge)
{
    pending.append(std::move(merge));
    drain();
}

void MergeQueue::drain()
{
    if (draining)
        return;
    // Started inside exchanges that fill the client's nesting limit, a merge would have its
    // requests refused; it waits until they have returned.
    if (NmosClient::currentRequestDepth() >= NmosClient::maxRequestDepth) {
        retryTimer.start();
        return;
    }
    draining = true;
    while (!pending.isEmpty())
        pending.takeFirst()();
    draining = false;
}
