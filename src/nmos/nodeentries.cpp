#include "nmos/nodeentries.h"

#include "nmos/endpointrules.h"
#include "nmos/nmosapi.h"

namespace {

QString displayText(const QString &nodeName, const QString &shownAddress, const QString &label)
{
    return nodeName + QLatin1String(" (") + NmosApi::displayAddress(shownAddress) + QLatin1Char('-')
        + label + QLatin1Char(')');
}

} // namespace

namespace NodeEntries {

Listed entries(const NodeResources &node, const QString &address, const QString &nodeName,
               const QString &shownAddress, const QHash<QString, QString> &connectionApis)
{
    Listed listed;
    for (const EndpointRules::Entry &entry : EndpointRules::videoEntries(node.senders)) {
        const EndpointResource &sender = *entry.endpoint;
        listed.senders.append({sender.id, entry.label, sender.manifestHref, address,
                               displayText(nodeName, shownAddress, entry.label),
                               connectionApis.value(sender.deviceId)});
    }
    for (const EndpointRules::Entry &entry : EndpointRules::videoEntries(node.receivers)) {
        const EndpointResource &receiver = *entry.endpoint;
        listed.receivers.append({receiver.id, entry.label, address,
                                 displayText(nodeName, shownAddress, entry.label),
                                 connectionApis.value(receiver.deviceId)});
    }
    return listed;
}

QList<SenderConnection> videoSenders(const QJsonArray &flows, const QJsonArray &senders,
                                     const QString &address, const QString &nodeName,
                                     const QString &shownAddress)
{
    return entries(EndpointResources::fromNodeLists({}, senders, flows, {}), address, nodeName,
                   shownAddress)
        .senders;
}

QList<ReceiverConnection> videoReceivers(const QJsonArray &receivers, const QString &address,
                                         const QString &nodeName, const QString &shownAddress)
{
    return entries(EndpointResources::fromNodeLists({}, {}, {}, receivers), address, nodeName,
                   shownAddress)
        .receivers;
}

} // namespace NodeEntries
