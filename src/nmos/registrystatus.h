#pragma once

#include "nmos/endpointstatus.h"

#include <QString>

class RegistryState;

// The status lines of endpoints a registry lists, from its resources as its grains keep them:
// the same lines as from a node's own lists, without asking the node.
namespace RegistryStatus {

EndpointStatus transmitter(const RegistryState &registry, const QString &nodeId,
                           const QString &senderId);
EndpointStatus receiver(const RegistryState &registry, const QString &nodeId,
                        const QString &receiverId);

} // namespace RegistryStatus
