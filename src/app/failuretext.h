#pragma once

#include <QString>

// A failure message followed by its cause: the node's address and what went wrong with the
// request. Without a cause (the node answered but had no match) the message stands alone.
inline QString withCause(const QString &message, const QString &address, const QString &cause)
{
    if (cause.isEmpty())
        return message;
    return message + QLatin1String("\n\n") + address + QLatin1String(": ") + cause;
}

// A failure message followed by why a box names no node.
inline QString withProblem(const QString &message, const QString &problem)
{
    return message + QLatin1String("\n\n") + problem;
}
