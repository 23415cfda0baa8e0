#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// A TAI instant or interval as NMOS writes it, "<seconds>:<nanoseconds>".
struct TaiTime
{
    qint64 seconds = 0;
    qint64 nanoseconds = 0;

    static TaiTime now();
    // Nothing for text that is not two decimal numbers with nanoseconds below one second.
    static std::optional<TaiTime> parse(const QString &text);
    static TaiTime fromNanoseconds(qint64 total);

    qint64 totalNanoseconds() const { return seconds * 1000000000 + nanoseconds; }
    QString toString() const;
};
