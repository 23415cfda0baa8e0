/*
 * Reads a node's lists and turns them into the status lines of a transmitter row and a receiver
 * row. start() launches the reads together, and one counter lets the last answer, whichever it is,
 * run the step that follows. The transmitter is settled first, because the receiver looks for its
 * sender in the senders just parsed. The receiver may then start one more read, at another node,
 * and finished() waits for that answer.
 */
#include "nmos/noderefresh.h"

#include "nmos/knownnodes.h"
#include "nmos/nmosapi.h"
#include "nmos/nodeapiversion.h"

#include <utility>

namespace {

EndpointStatus failed(const ListResult &result)
{
    return {false, SubscriptionStatus::notAnsweringText(result.error)};
}

QVector<EndpointResource> sendersOf(const QJsonArray &senders, const QJsonArray &flows = {})
{
    return EndpointResources::fromNodeLists({}, senders, flows, {}).senders;
}

bool listsId(const QVector<EndpointResource> &resources, const QString &id)
{
    return EndpointResources::find(resources, id) != nullptr;
}

// Senders report their "subscription", and receivers whether theirs is active, from Node API
// v1.2 on: an older node's line says so instead of guessing.
bool reportsSubscriptions(const QString &version)
{
    return !NodeApiVersion::isBefore(version, QStringLiteral("v1.2"));
}

} // namespace

NodeRefresh::NodeRefresh(QNetworkAccessManager *manager, const KnownNodes *knownNodes,
                         const QString &nodeAddress, std::optional<QString> senderId,
                         std::optional<QString> receiverId, const HeldSenders &held,
                         QObject *parent)
    : QObject(parent), manager(manager), knownNodes(knownNodes), address(nodeAddress),
      senderId(std::move(senderId)), receiverId(std::move(receiverId)), held(held),
      version(NodeApiVersion::of(nodeAddress))
{
}

void NodeRefresh::start()
{
    if (senderId) {
        get("/senders/", address, &sendersList, &NodeRefresh::onListsRead);
        get("/flows/", address, &flowsList, &NodeRefresh::onListsRead);
    }
    if (receiverId)
        get("/receivers/", address, &receiversList, &NodeRefresh::onListsRead);
    // With neither row asked for, no read was started and no answer would emit the signal. It then
    // fires inside start(), so it must be connected beforehand.
    if (pending == 0)
        emit finished();
}

void NodeRefresh::get(const char *list, const QString &node, ListResult *into, Step then)
{
    ++pending;
    // The request is a child of this object, which is also the connection's context, so nothing
    // writes to the result member once the refresh is deleted.
    auto *request = new ListRequest(manager, NmosApi::nodeUrl(node, QLatin1String(list)), this);
    connect(request, &ListRequest::finished, this,
            [this, request, into, then](const ListResult &r) {
                *into = r;
                request->deleteLater();
                // Counted down before the step runs, as the step may call get() itself. With both
                // rows the count goes 3, 2, 1, 0 and onListsRead() runs once; a read of the
                // sending node then takes it to 1 and back to 0. Reads in flight together need the
                // same step, since only the last one's runs.
                if (--pending == 0)
                    (this->*then)();
            });
}

void NodeRefresh::onListsRead()
{
    if (senderId)
        finishTransmitter();
    // finishReceiver() returns false only after starting another read; onSendingNodeRead() then
    // emits the signal instead.
    if (!receiverId || finishReceiver())
        emit finished();
}

void NodeRefresh::finishTransmitter()
{
    // sendersRead stays without a value here, so the receiver row does not search a list that
    // failed.
    if (!sendersList.ok()) {
        txStatus = failed(sendersList);
        return;
    }
    sendersRead = sendersOf(sendersList.items, flowsList.items);
    // The light means what the probe of a typed address means: the node lists senders.
    txStatus.answering = !sendersList.items.isEmpty();
    // Failed flows change the text only: answering keeps what the senders list gave it.
    if (!flowsList.ok())
        txStatus.text = SubscriptionStatus::notAnsweringText(flowsList.error);
    else if (sendersList.items.isEmpty())
        txStatus.text = QStringLiteral("No senders on this node");
    else if (!reportsSubscriptions(version))
        txStatus.text = SubscriptionStatus::notReportedText(version);
    else
        txStatus.text = SubscriptionStatus::sendingText(*sendersRead, *senderId);
}

bool NodeRefresh::finishReceiver()
{
    if (!receiversList.ok()) {
        rxStatus = failed(receiversList);
        return true;
    }
    if (receiversList.items.isEmpty()) {
        rxStatus = {false, QStringLiteral("No receivers on this node")};
        return true;
    }
    // Not taken back later: a sending node that fails to answer changes only the text, as this
    // node did answer.
    rxStatus.answering = true;
    if (!reportsSubscriptions(version)) {
        rxStatus.text = SubscriptionStatus::notReportedText(version);
        return true;
    }
    receiving = SubscriptionStatus::receiving(
        EndpointResources::fromNodeLists({}, {}, {}, receiversList.items).receivers, *receiverId);
    const QString &sender = receiving.senderId;
    if (sender.isEmpty()) {
        rxStatus.text = SubscriptionStatus::receivingTextWithoutSender(receiving);
        return true;
    }

    // Lists already in hand first; otherwise one read of the node the lists place it on.
    if (sendersRead && listsId(*sendersRead, sender)) {
        rxStatus.text
            = SubscriptionStatus::receivingText(receiving, *sendersRead, labelOf(address));
        return true;
    }
    if (listsId(held.senders, sender)) {
        rxStatus.text
            = SubscriptionStatus::receivingText(receiving, held.senders, labelOf(held.nodeAddress));
        return true;
    }
    sendingNode = knownNodes ? knownNodes->nodeOfSender(sender) : QString();
    if (sendingNode.isEmpty()) {
        rxStatus.text = SubscriptionStatus::receivingTextWithoutSender(receiving);
        return true;
    }
    get("/senders/", sendingNode, &sendingNodeSenders, &NodeRefresh::onSendingNodeRead);
    return false;
}

void NodeRefresh::onSendingNodeRead()
{
    if (!sendingNodeSenders.ok())
        rxStatus.text = QStringLiteral("Receiving from %1, which is not answering: %2")
                            .arg(labelOf(sendingNode), sendingNodeSenders.error);
    else
        rxStatus.text = SubscriptionStatus::receivingText(
            receiving, sendersOf(sendingNodeSenders.items), labelOf(sendingNode));
    emit finished();
}

QString NodeRefresh::labelOf(const QString &node) const
{
    const QString label = knownNodes ? knownNodes->nodeLabel(node) : QString();
    return label.isEmpty() ? node : label;
}
