#pragma once

#include "app/manualdevice.h"
#include "nmos/nodelistingqueue.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class DeviceLists;
class QUrl;

// Brings the nodes that discovery reports and the manual devices into the device lists.
// Nothing waits: each node is listed by the queue, and its entries go into the lists when
// its answers are in, so a merge never holds the operator's own commands.
class NodeMerge : public QObject
{
    Q_OBJECT

public:
    explicit NodeMerge(DeviceLists *lists, QObject *parent = nullptr);

    // A node whose Node API answered at this URL of its "self", whose id that was (empty when
    // unknown): one node id is one entry, at the first address that answered. A service
    // reported again at another address has moved: its node is listed there from then on.
    void mergeDiscovered(const QString &serviceName, const QUrl &url, const QString &nodeId = {});
    // The service went away (a goodbye, or its records expired): its node's entries leave
    // the lists, unless another service still announces that node address.
    void removeDiscovered(const QString &serviceName);
    // stillWanted is asked once the answers are in: a device removed meanwhile lists nothing.
    // nothingListed is called when the node listed no senders and no receivers, with the
    // failure's text if a request failed.
    void mergeManual(const ManualDevice &device, std::function<bool()> stillWanted = {},
                     std::function<void(const QString &failure)> nothingListed = {});

    // Every merge asked for has reached the lists, and the lists' boxes show them.
    bool isIdle() const;

    // No further node is asked while a hold lasts: the operator's own command gets the
    // network and the processor first. Merges under way finish.
    class Hold
    {
    public:
        explicit Hold(NodeMerge *merge) : merge(merge) { merge->queue.hold(); }
        ~Hold() { merge->queue.release(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        NodeMerge *merge;
    };

private:
    DeviceLists *lists;
    NodeListingQueue queue;
    // The node addresses each announced service was listed at (a few per service: those its
    // host answered at), each leaving with its service; and how many services list each.
    QHash<QString, QSet<QString>> serviceAddresses;
    QHash<QString, int> servicesAt;
    int selfFetches = 0; // of manual devices, before their listing
};
