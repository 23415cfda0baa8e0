/*
 * Converts between UTC, a 64-bit count of nanoseconds and the "seconds:nanoseconds" text.
 * Conversions from UTC pass through fromNanoseconds(), which splits the total into the two fields.
 */
#include "nmos/taitime.h"

#include <QDateTime>
#include <QRegularExpression>

#include <limits>

namespace {
constexpr qint64 nanosecondsPerSecond = 1000000000;
} // namespace

TaiTime TaiTime::now()
{
    return fromUtc(QDateTime::currentDateTimeUtc());
}

TaiTime TaiTime::fromUtc(const QDateTime &utc)
{
    // The clock gives milliseconds, so the last six digits are zero: 1700000000.123 s UTC becomes
    // 1700000037:123000000.
    return fromNanoseconds((utc.toMSecsSinceEpoch() + taiMinusUtcSeconds * 1000) * 1000000);
}

QDateTime TaiTime::toUtc() const
{
    // Whatever is finer than a millisecond is dropped.
    return QDateTime::fromMSecsSinceEpoch(totalNanoseconds() / 1000000 - taiMinusUtcSeconds * 1000,
                                          Qt::UTC);
}

std::optional<TaiTime> TaiTime::parse(const QString &text)
{
    // Digits only, so signs and spaces are refused; a number too large for 64 bits fails in
    // toLongLong(). The largest seconds value accepted below is 9223372035.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+):([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool secondsOk = false;
    bool nanosecondsOk = false;
    TaiTime time;
    time.seconds = match.captured(1).toLongLong(&secondsOk);
    time.nanoseconds = match.captured(2).toLongLong(&nanosecondsOk);
    // Keeps totalNanoseconds() inside 64 bits.
    if (!secondsOk || !nanosecondsOk || time.nanoseconds >= nanosecondsPerSecond
        || time.seconds > std::numeric_limits<qint64>::max() / nanosecondsPerSecond - 1)
        return std::nullopt;
    return time;
}

TaiTime TaiTime::fromNanoseconds(qint64 total)
{
    TaiTime time;
    time.seconds = total / nanosecondsPerSecond;
    time.nanoseconds = total % nanosecondsPerSecond;
    return time;
}

QString TaiTime::toString() const
{
    // Nanoseconds are not zero-padded: "5:7" is 5 s and 7 ns, not 5.7 s.
    return QStringLiteral("%1:%2").arg(seconds).arg(nanoseconds);
}
