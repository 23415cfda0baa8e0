#pragma once

#include <QString>

class QComboBox;

// What a device box names. A listed entry counts only while the box shows the entry's text;
// any other text names a node by address (the part before its first blank), with no
// preferred sender or receiver.
struct EndpointChoice
{
    QString nodeAddress; // empty when the box names no node
    QString resourceId; // the entry's sender or receiver id; empty for a typed address
    QString typedAddress; // the text read as an address, when no entry counts
    // The entry's device's Connection API where a registry named it; empty: the node's own.
    QString connectionApi = {};

    static EndpointChoice of(const QComboBox *combo);

    // Why the box names no node, for the operator; empty when it does.
    QString problem() const;
};
