/*
 * Turns a node's video senders and receivers into the records of the device list. The endpoint
 * rules pick and label the resources; each pick becomes a record with its display text, which is
 * then adjusted by the controls of its device. The functions for raw JSON lists build the same
 * resources first and keep one half of the result.
 */
#include "nmos/nodeentries.h"

#include "nmos/endpointrules.h"
#include "nmos/nmosapi.h"

namespace {

QString displayText(const QString &nodeName, const QString &shownAddress, const QString &label)
{
    return nodeName + QLatin1String(" (") + NmosApi::displayAddress(shownAddress) + QLatin1Char('-')
        + label + QLatin1Char(')');
}

// A template, because sender and receiver records are separate types that share the connectionApi
// and displayText members changed here.
template <typename Record>
Record controlled(Record record, const QString &deviceId,
                  const NodeEntries::DeviceControls &controls)
{
    const auto control = controls.constFind(deviceId);
    if (control == controls.constEnd())
        return record;
    // Any other kind leaves the record as built. The mark goes after the closing bracket, so
    // displayText must be complete before this runs.
    if (control->kind == ConnectionControl::Kind::Named)
        record.connectionApi = control->href.toString();
    else if (control->kind == ConnectionControl::Kind::NotControllable)
        record.displayText += notControllableMark;
    return record;
}

} // namespace

namespace NodeEntries {

Listed entries(const NodeResources &node, const QString &address, const QString &nodeName,
               const QString &shownAddress, const DeviceControls &controls)
{
    Listed listed;
    for (const EndpointRules::Entry &entry : EndpointRules::videoEntries(node.senders)) {
        const EndpointResource &sender = *entry.endpoint;
        listed.senders.append(
            controlled(SenderConnection {sender.id, entry.label, sender.manifestHref, address,
                                         displayText(nodeName, shownAddress, entry.label)},
                       sender.deviceId, controls));
    }
    for (const EndpointRules::Entry &entry : EndpointRules::videoEntries(node.receivers)) {
        const EndpointResource &receiver = *entry.endpoint;
        listed.receivers.append(
            controlled(ReceiverConnection {receiver.id, entry.label, address,
                                           displayText(nodeName, shownAddress, entry.label)},
                       receiver.deviceId, controls));
    }
    return listed;
}

QList<SenderConnection> videoSenders(const QJsonArray &flows, const QJsonArray &senders,
                                     const QString &address, const QString &nodeName,
                                     const QString &shownAddress, const DeviceControls &controls)
{
    // fromNodeLists() takes senders before flows, the reverse of this function's order; both are
    // QJsonArray, so a swap would still compile.
    return entries(EndpointResources::fromNodeLists({}, senders, flows, {}), address, nodeName,
                   shownAddress, controls)
        .senders;
}

QList<ReceiverConnection> videoReceivers(const QJsonArray &receivers, const QString &address,
                                         const QString &nodeName, const QString &shownAddress,
                                         const DeviceControls &controls)
{
    return entries(EndpointResources::fromNodeLists({}, {}, {}, receivers), address, nodeName,
                   shownAddress, controls)
        .receivers;
}

} // namespace NodeEntries
