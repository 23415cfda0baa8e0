#pragma once

#include <QMetaType>
#include <QString>

// The endpoints the operator picks in the transmitter and receiver lists: the item data of
// the list entries.

// One video sender of a transmitter node, as listed for the operator.
struct SenderConnection
{
    QString id;
    QString label;
    QString manifestHref;
    QString address;
    QString displayText;
    // The device's Connection API as a registry names it; empty: the node address's.
    QString connectionApi = {};

    bool operator==(const SenderConnection &other) const
    {
        return id == other.id && label == other.label && manifestHref == other.manifestHref
            && address == other.address && displayText == other.displayText
            && connectionApi == other.connectionApi;
    }
};

// One video receiver of a receiver node, as listed for the operator.
struct ReceiverConnection
{
    QString id;
    QString label;
    QString address;
    QString displayText;
    QString connectionApi = {};

    bool operator==(const ReceiverConnection &other) const
    {
        return id == other.id && label == other.label && address == other.address
            && displayText == other.displayText && connectionApi == other.connectionApi;
    }
};

Q_DECLARE_METATYPE(SenderConnection)
Q_DECLARE_METATYPE(ReceiverConnection)
