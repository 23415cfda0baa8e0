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
    // The entry's device's Connection API as the entry's record names it; empty: as the
    // node's own lists tell at the time of the command.
    QString connectionApi = {};

    static EndpointChoice of(const QComboBox *combo);

    // Why the box names no node, for the operator; empty when it does.
    QString problem() const;

    // The record's Connection API, where it names one, for the endpoint a look-up found (and
    // that endpoint's siblings, of the same device).
    template <typename Info> void controlInto(Info &info) const
    {
        if (connectionApi.isEmpty())
            return;
        info.connectionApi = connectionApi;
        info.connectionProblem.clear();
    }
};
