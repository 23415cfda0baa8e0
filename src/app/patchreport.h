#pragma once

#include <QString>

// The outcome of a patch workflow as the operator is told it: which kind of message box,
// with which text. Nothing to tell after a patch that went through in full.
struct PatchReport
{
    enum Kind { Nothing, Information, Warning, Critical };

    Kind kind = Nothing;
    QString text;

    bool operator==(const PatchReport &other) const
    {
        return kind == other.kind && text == other.text;
    }
};
