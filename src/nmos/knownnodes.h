#pragma once

#include <QString>

// The nodes the application knows of, as the operator's lists hold them: where a sender of
// theirs is and what a node is called. Implemented by whatever keeps the device lists.
class KnownNodes
{
public:
    virtual ~KnownNodes() = default;

    // The address ("host:port") of a known node that lists the sender; empty when none does.
    virtual QString nodeOfSender(const QString &senderId) const = 0;
    // The name the lists show for the node; empty when it is not listed.
    virtual QString nodeLabel(const QString &nodeAddress) const = 0;
};
