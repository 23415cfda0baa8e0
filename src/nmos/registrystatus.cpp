/*
 * Turns what the registry holds of a node into the status of one of its endpoints: an empty list
 * gives a false status with a fixed text, anything else a true one worded by SubscriptionStatus.
 */
#include "nmos/registrystatus.h"

#include "nmos/registrystate.h"
#include "nmos/subscriptionstatus.h"

namespace RegistryStatus {

EndpointStatus transmitter(const RegistryState &registry, const QString &nodeId,
                           const QString &senderId)
{
    const NodeResources node = registry.resourcesOf(nodeId);
    if (node.senders.isEmpty())
        return {false, QStringLiteral("No senders on this node")};
    return {true, SubscriptionStatus::sendingText(node.senders, senderId)};
}

EndpointStatus receiver(const RegistryState &registry, const QString &nodeId,
                        const QString &receiverId)
{
    const NodeResources node = registry.resourcesOf(nodeId);
    if (node.receivers.isEmpty())
        return {false, QStringLiteral("No receivers on this node")};
    const SubscriptionStatus::Receiving receiving
        = SubscriptionStatus::receiving(node.receivers, receiverId);
    // The sender may belong to another node than the receiver, so its node is looked up by sender
    // id. An empty sender id and a sender the registry does not list both end in the text without
    // a sender.
    const QString sendingNode
        = receiving.senderId.isEmpty() ? QString() : registry.nodeOfSender(receiving.senderId);
    if (sendingNode.isEmpty())
        return {true, SubscriptionStatus::receivingTextWithoutSender(receiving)};
    return {true,
            SubscriptionStatus::receivingText(receiving, registry.resourcesOf(sendingNode).senders,
                                              registry.nodeName(sendingNode))};
}

} // namespace RegistryStatus
