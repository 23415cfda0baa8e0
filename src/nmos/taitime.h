#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// A TAI instant or interval as NMOS writes it, "<seconds>:<nanoseconds>".
struct TaiTime
{
    qint64 seconds = 0;
    qint64 nanoseconds = 0;

    // TAI has been ahead of UTC by 37 seconds since 2017-01-01 (IERS Bulletin C; no leap
    // second has been announced since). A new leap second changes this constant.
    static constexpr qint64 taiMinusUtcSeconds = 37;

    static TaiTime now();
    static TaiTime fromUtc(const QDateTime &utc);
    // Nothing for text that is not two decimal numbers with nanoseconds below one second.
    static std::optional<TaiTime> parse(const QString &text);
    static TaiTime fromNanoseconds(qint64 total);

    qint64 totalNanoseconds() const { return seconds * 1000000000 + nanoseconds; }
    QString toString() const;
    QDateTime toUtc() const;
};
