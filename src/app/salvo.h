#pragma once

#include <QList>
#include <QString>

// One route of a salvo: a receiver and the sender it takes, or none to switch it off. The
// labels are what the operator saw when the route was made, for a receiver or sender that
// is not listed when the salvo is shown.
struct SalvoRoute
{
    QString receiverId;
    QString receiverLabel;
    QString senderId; // empty: the receiver is switched off
    QString senderLabel;

    bool isOff() const { return senderId.isEmpty(); }
    bool operator==(const SalvoRoute &other) const
    {
        return receiverId == other.receiverId && receiverLabel == other.receiverLabel
            && senderId == other.senderId && senderLabel == other.senderLabel;
    }
};

// A named list of routes, recalled together; a receiver appears in it at most once.
struct Salvo
{
    QString name;
    QList<SalvoRoute> routes;

    bool operator==(const Salvo &other) const
    {
        return name == other.name && routes == other.routes;
    }
};
