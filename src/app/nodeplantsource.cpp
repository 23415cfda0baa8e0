/*
 * Polls the Node API of each listed address and feeds the answers into a plant snapshot, emitting
 * changed when the snapshot differs. tick() matches the known nodes to the address list and starts
 * reads; startRead() settles the API version, readLists() fetches five documents in parallel, and
 * finishRead() turns them into one delta for apply(). The counter reads limits how many nodes are
 * in progress, so each startRead() has to end in one finishRead(). Announced or patched nodes go
 * through the urgent list, which is served first and even while reads are held.
 */
#include "app/nodeplantsource.h"

#include "nmos/nmosapi.h"
#include "nmos/nmosreply.h"
#include "nmos/nodeapiversion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTimer>

#include <memory>

namespace {

// The values index both listPaths and Read::documents, so a new list goes before ListCount and its
// path at the same position in listPaths.
enum List { Self, Devices, Flows, Senders, Receivers, ListCount };

const QLatin1String listPaths[ListCount]
    = {QLatin1String("/self"), QLatin1String("/devices/"), QLatin1String("/flows/"),
       QLatin1String("/senders/"), QLatin1String("/receivers/")};

} // namespace

// State of one node's read, shared by the reply handlers through a shared_ptr and freed when the
// last of them lets go.
struct NodePlantSource::Read
{
    QJsonDocument documents[ListCount];
    QString problem; // the first failure
    // Counts down once per answer, failed ones included; the read is complete at 0.
    int pending = ListCount;
};

NodePlantSource::NodePlantSource(Addresses addresses, QObject *parent)
    : PlantSource(parent), addresses(std::move(addresses)),
      manager(new QNetworkAccessManager(this)), timer(new QTimer(this))
{
    timer->setInterval(tickMs);
    connect(timer, &QTimer::timeout, this, &NodePlantSource::tick);
    timer->start();
    // Posted rather than called, so the first tick runs from the event loop, after the creator has
    // had the chance to connect to changed.
    QTimer::singleShot(0, this, &NodePlantSource::tick);
}

// nodeChanged() only marks, queues and posts a tick. Were it to run tick() directly, nodes could
// be erased from the hash while this loop walks it.
void NodePlantSource::patched(const QSet<QString> &nodeIds)
{
    for (auto it = nodes.cbegin(); it != nodes.cend(); ++it) {
        if (nodeIds.contains(it->nodeId))
            nodeChanged(it.key());
    }
}

// Holds nest: after two calls, periodic reads resume only at the second releaseReads(). Reads
// already started carry on.
void NodePlantSource::holdReads()
{
    ++holds;
}

void NodePlantSource::releaseReads()
{
    // A release without a matching hold is ignored, which keeps the count from going negative.
    if (holds > 0 && --holds == 0)
        QTimer::singleShot(0, this, &NodePlantSource::tick);
}

void NodePlantSource::nodeChanged(const QString &address)
{
    const auto node = nodes.find(address);
    if (node == nodes.end())
        return;
    // The lists under way may have been fetched before the change, so the node is read once more
    // when they are in. Several changes during one read still cause a single further read.
    if (node->reading) {
        node->readAgain = true;
        return;
    }
    if (!urgent.contains(address))
        urgent.append(address);
    QTimer::singleShot(0, this, &NodePlantSource::tick);
}

void NodePlantSource::tick()
{
    const QStringList listed = addresses();
    // A set for quick lookup in the loop below, while listed keeps its order for the insertions.
    const QSet<QString> wanted(listed.begin(), listed.end());
    for (auto it = nodes.begin(); it != nodes.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        // Its read, if any, finds it gone and is dropped.
        if (!it->nodeId.isEmpty())
            apply(records.removalOfNode(it->nodeId));
        urgent.removeAll(it.key());
        it = nodes.erase(it);
    }
    for (const QString &address : listed) {
        if (!nodes.contains(address))
            nodes.insert(address, Node());
    }
    // Holds are not checked here, only the limit on simultaneous reads. What finds no room stays
    // queued for a later tick.
    while (reads < maxReads && !urgent.isEmpty()) {
        const QString address = urgent.takeFirst();
        if (nodes.contains(address) && !nodes.value(address).reading)
            startRead(address);
    }
    // The period runs from the start of one read to the start of the next: with 10000 ms, a read
    // that took 4 s is due again 6 s after it ended. A node never read has an invalid timer and is
    // due at once.
    for (auto it = nodes.begin(); it != nodes.end() && reads < maxReads && holds == 0; ++it) {
        if (!it->reading && (!it->lastRead.isValid() || it->lastRead.hasExpired(periodMs)))
            startRead(it.key());
    }
}

void NodePlantSource::startRead(const QString &address)
{
    Node &node = nodes[address];
    node.reading = true;
    // Cleared at the start, so only a change told from here on asks for another read.
    node.readAgain = false;
    node.lastRead.start();
    // Counts nodes, not requests: 8 nodes reading their five lists can have 40 requests open.
    ++reads;
    auto read = std::make_shared<Read>();
    if (NodeApiVersion::isKnown(address)) {
        readLists(address, read);
        return;
    }
    // A node nothing has told the version of says it first, as its lists are read in it.
    NmosReply *reply = NmosReply::get(manager, QUrl(NmosApi::nodeVersionsUrl(address)),
                                      NmosReply::documentLimit, this);
    connect(reply, &NmosReply::finished, this,
            [this, address, read](const NmosReply::Result &result) {
                // Status 0 is taken as no HTTP answer at all, and its error text becomes the
                // problem. An answer that yields no usable version is reported as offering none of
                // the spoken ones.
                const QString version = result.httpStatus == 0
                    ? QString()
                    : NodeApiVersion::ofListing(result.httpStatus, result.body);
                if (!version.isEmpty()) {
                    NodeApiVersion::learn(address, version);
                    readLists(address, read);
                    return;
                }
                read->problem = result.httpStatus == 0
                    ? result.errorText
                    : tr("offers no Node API of %1")
                          .arg(NodeApiVersion::spoken().join(QLatin1Char(',')));
                finishRead(address, *read);
            });
}

void NodePlantSource::readLists(const QString &address, const std::shared_ptr<Read> &read)
{
    for (int list = 0; list < ListCount; ++list) {
        const QUrl url(NmosApi::nodeUrl(address, listPaths[list]));
        NmosReply *reply = NmosReply::get(manager, url, NmosReply::listLimit, this);
        connect(reply, &NmosReply::finished, this,
                [this, address, read, list](const NmosReply::Result &result) {
                    if (result.ok()) {
                        QJsonParseError error;
                        read->documents[list] = QJsonDocument::fromJson(result.body, &error);
                        if (error.error != QJsonParseError::NoError && read->problem.isEmpty())
                            read->problem = tr("not JSON (%1)").arg(error.errorString());
                    } else if (read->problem.isEmpty()) {
                        read->problem = result.errorText;
                    }
                    // finishRead() waits for the last of the five answers even after a failure, so
                    // no late reply can belong to a read already closed.
                    if (--read->pending == 0)
                        finishRead(address, *read);
                });
    }
}

void NodePlantSource::finishRead(const QString &address, const Read &read)
{
    --reads;
    const auto node = nodes.find(address);
    // The address left the list during the read. Its answers are dropped, and the tick hands the
    // freed place to another node.
    if (node == nodes.end()) {
        tick();
        return;
    }
    // Has to be cleared before nodeChanged() below, which would otherwise just set readAgain again
    // and queue nothing.
    node->reading = false;
    const bool again = node->readAgain;
    // One failed or unparsable list rejects the whole read, so a partial answer never passes for
    // devices having gone. The earlier records stay and only the node's problem text changes.
    if (!read.problem.isEmpty()) {
        const auto known = records.nodes().constFind(node->nodeId);
        // An unchanged problem is not applied again, so a node that stays down with the same error
        // is not announced anew at each retry.
        if (known != records.nodes().constEnd() && known->problem != read.problem) {
            PlantDelta delta;
            delta.nodes.append(*known);
            delta.nodes.last().problem = read.problem;
            apply(delta);
        }
    } else {
        const QJsonObject self = read.documents[Self].object();
        const QString nodeId = self.value(QLatin1String("id")).toString();
        // What the node listed before and lists no more goes with this read.
        PlantDelta delta = records.removalOfNode(node->nodeId);
        // Another id now answers at this address, or this is the first read. If the id went from A
        // to B, the records of A and any held for B are both removed before B's new ones are
        // added.
        if (nodeId != node->nodeId)
            delta.removed.append(records.removalOfNode(nodeId).removed);
        node->nodeId = nodeId;
        delta.nodes.append(plantNodeOf(self, address));
        for (const QJsonValue &value : read.documents[Devices].array()) {
            // Only this node's devices and their endpoints: a node speaks for itself only.
            const PlantDevice device = plantDeviceOf(value.toObject());
            if (device.nodeId == nodeId)
                delta.devices.append(device);
        }
        for (const QJsonValue &value : read.documents[Flows].array())
            delta.flows.append(plantFlowOf(value.toObject()));
        for (const QJsonValue &value : read.documents[Senders].array())
            delta.senders.append(plantSenderOf(value.toObject()));
        for (const QJsonValue &value : read.documents[Receivers].array())
            delta.receivers.append(plantReceiverOf(value.toObject()));
        apply(delta);
    }
    // With a change pending the node goes to the urgent list and skips the period; otherwise a
    // tick is posted to fill the free place without waiting for the timer.
    if (again)
        nodeChanged(address);
    else
        QTimer::singleShot(0, this, &NodePlantSource::tick);
}

// Every change to the snapshot passes through here, so listeners hear of each one that altered
// something and of no others.
void NodePlantSource::apply(const PlantDelta &delta)
{
    const PlantChange change = records.apply(delta);
    if (!change.isEmpty())
        emit changed(change);
}
