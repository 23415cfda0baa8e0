#pragma once

#include <QString>

class QComboBox;

// What a device box names. A listed entry counts only while the box shows the entry's text;
// the text of an entry that left the box names nothing (its label is never a host); any other
// text names a node by address (the part before its first blank), with no preferred sender or
// receiver.
struct EndpointChoice
{
    // Dynamic properties of a box whose shown entry left it: the entry's text, why it left, and
    // its sender's or receiver's id.
    static constexpr char departedTextProperty[] = "departedEntryText";
    static constexpr char departedWhyProperty[] = "departedEntryWhy";
    static constexpr char departedIdProperty[] = "departedEntryId";

    QString nodeAddress; // empty when the box names no node
    QString resourceId; // the entry's sender or receiver id; empty for a typed address
    QString typedAddress; // the text read as an address, when no entry counts
    // The entry's device's Connection API as the entry's record names it; empty: as the
    // node's own lists tell at the time of the command.
    QString connectionApi = {};
    // The box shows the text of an entry that is not listed: one that left (departedWhy says
    // why) or, at start-up, the entry the box showed last time, until it is listed again.
    bool unlisted = false;
    QString departedWhy = {};

    static EndpointChoice of(const QComboBox *combo);

    // Why the box names no node, for the operator; empty when it does.
    QString problem() const;
    // "No longer listed: <why>".
    static QString departedText(const QString &why);
    // Whether the text reads as an entry's, "<name> (<address>-<label>)": the text a box
    // showed last time is then awaited as an entry, and never taken for an address.
    static bool isEntryText(const QString &text);
    // The box shows the text and waits for the entry of that text, whatever its endpoint.
    static void awaitEntry(QComboBox *combo, const QString &text);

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
