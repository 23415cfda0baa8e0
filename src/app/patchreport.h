#pragma once

#include <QString>

// The outcome of a workflow as the operator is told it: which kind of message box, with which
// text and, where it is not the command's own, which title. Nothing to tell after a patch
// that went through in full.
struct PatchReport
{
    enum Kind { Nothing, Information, Warning, Critical };

    PatchReport() = default;
    PatchReport(Kind kind, const QString &text, const QString &title = {})
        : kind(kind), text(text), title(title)
    {
    }

    Kind kind = Nothing;
    QString text;
    QString title; // empty: the command's

    bool operator==(const PatchReport &other) const
    {
        return kind == other.kind && text == other.text && title == other.title;
    }
};
