#pragma once

#include <QString>
#include <QStringList>

// The other addresses a node is known at, for the requests its listed address does not take.
// Implemented by whatever keeps the device lists.
class NodeFallbacks
{
public:
    virtual ~NodeFallbacks() = default;

    // The node's other addresses, in the order they are to be tried; empty when none are known.
    virtual QStringList fallbacksOf(const QString &nodeAddress) const = 0;
    // The node answered at this address when the one it was listed at did not: it is listed
    // here from now on.
    virtual void nodeMoved(const QString &address) = 0;
};
