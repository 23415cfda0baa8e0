/*
 * Holds a flow's attributes against what a receiver accepts and puts the reasons for refusal into
 * text, where an empty string means no objection. The media type is tested first and can refuse on
 * its own; after that, one satisfied constraint set is enough. Each set is walked key by key, down
 * to comparisons that take JSON numbers and numerator/denominator objects alike. Nothing is kept
 * between calls.
 */
#include "nmos/receivercaps.h"

#include <QJsonArray>
#include <QStringList>

namespace {

const QLatin1String capPrefix("urn:x-nmos:cap:format:");
const QLatin1String metaPrefix("urn:x-nmos:cap:meta:");

qint64 integerOf(const QJsonValue &value, qint64 fallback = 0)
{
    return value.isDouble() ? qint64(value.toDouble()) : fallback;
}

// A rational as numerator and denominator; a plain number counts as n/1.
bool rationalOf(const QJsonValue &value, qint64 *numerator, qint64 *denominator)
{
    if (value.isDouble()) {
        *numerator = integerOf(value);
        *denominator = 1;
        return true;
    }
    const QJsonObject object = value.toObject();
    if (!object.contains(QLatin1String("numerator")))
        return false;
    *numerator = integerOf(object.value(QLatin1String("numerator")));
    *denominator = integerOf(object.value(QLatin1String("denominator")), 1);
    if (*denominator == 0)
        return false;
    // The sign moves to the numerator because compare() multiplies by the denominators, and a
    // negative one would turn the order round.
    if (*denominator < 0) {
        *numerator = -*numerator;
        *denominator = -*denominator;
    }
    return true;
}

// Negative, zero or positive as a < b, a == b, a > b; rationals by cross-multiplication.
int compare(const QJsonValue &a, const QJsonValue &b)
{
    qint64 an = 0, ad = 1, bn = 0, bd = 1;
    // Two plain numbers skip this branch, as rationalOf() drops their fractions: 0.5 and 0.7 would
    // both become 0/1 and count as equal.
    if (rationalOf(a, &an, &ad) && rationalOf(b, &bn, &bd) && (a.isObject() || b.isObject())) {
        // 30000/1001 against 30/1 gives 30000 * 1 and 30 * 1001 = 30030, so the first is less,
        // with no rounding.
        const qint64 left = an * bd;
        const qint64 right = bn * ad;
        return left < right ? -1 : (left > right ? 1 : 0);
    }
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    // Text and booleans must match in type too, so the text "25" does not equal the number 25;
    // numbers go by value, so 50/2 equals 25/1.
    if (a.isString() || b.isString() || a.isBool() || b.isBool())
        return a == b;
    return compare(a, b) == 0;
}

QString shown(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject rational = value.toObject();
        return QStringLiteral("%1/%2")
            .arg(integerOf(rational.value(QLatin1String("numerator"))))
            .arg(integerOf(rational.value(QLatin1String("denominator")), 1));
    }
    if (value.isString())
        return value.toString();
    return value.toVariant().toString();
}

// Why the flow's value fails one parameter constraint; empty when it holds.
QString constraintMismatch(const QString &name, const QJsonObject &constraint,
                           const QJsonValue &value)
{
    const QString what = QStringLiteral("%1 %2").arg(name, shown(value));
    const QJsonArray allowed = constraint.value(QLatin1String("enum")).toArray();
    // Goes by the key's presence, not the array's length: an enum that is empty or not an array
    // accepts no value.
    if (constraint.contains(QLatin1String("enum"))) {
        bool found = false;
        for (const QJsonValue &candidate : allowed)
            found = found || sameValue(candidate, value);
        if (!found)
            return QStringLiteral("%1 not accepted").arg(what);
    }
    const QJsonValue minimum = constraint.value(QLatin1String("minimum"));
    // Both bounds are inclusive; an absent one is undefined and sets no limit.
    if (!minimum.isUndefined() && compare(value, minimum) < 0)
        return QStringLiteral("%1 below %2").arg(what, shown(minimum));
    const QJsonValue maximum = constraint.value(QLatin1String("maximum"));
    if (!maximum.isUndefined() && compare(value, maximum) > 0)
        return QStringLiteral("%1 above %2").arg(what, shown(maximum));
    return {};
}

// Why the flow fails the set, each constraint it fails; empty when it satisfies it.
QString setMismatch(const QJsonObject &set, const QJsonObject &flow)
{
    QStringList failed;
    for (auto it = set.constBegin(); it != set.constEnd(); ++it) {
        if (!it.key().startsWith(capPrefix))
            continue; // transport constraints and unknown namespaces are not evaluated
        // The rest of the key is the flow's attribute name as it stands:
        // "urn:x-nmos:cap:format:frame_width" looks up "frame_width".
        const QString name = it.key().mid(capPrefix.size());
        const QJsonValue value = flow.value(name);
        if (value.isUndefined())
            continue;
        const QString mismatch = constraintMismatch(name, it.value().toObject(), value);
        if (!mismatch.isEmpty())
            failed.append(mismatch);
    }
    return failed.join(QLatin1String(", "));
}

} // namespace

QString capsMismatch(const QJsonObject &caps, const QJsonObject &flowAttributes)
{
    const QString mediaType = flowAttributes.value(QLatin1String("media_type")).toString();
    const QJsonValue mediaTypes = caps.value(QLatin1String("media_types"));
    if (mediaTypes.isArray() && !mediaType.isEmpty()
        && !mediaTypes.toArray().contains(QJsonValue(mediaType)))
        return QStringLiteral("media type %1 not accepted").arg(mediaType);

    const QJsonValue sets = caps.value(QLatin1String("constraint_sets"));
    if (!sets.isArray())
        return {};
    QStringList reasons;
    bool anyConsidered = false;
    for (const QJsonValue &value : sets.toArray()) {
        const QJsonObject set = value.toObject();
        // A set without this key, or with a value that is not a boolean, counts as enabled.
        if (set.value(metaPrefix + QLatin1String("enabled")).toBool(true) == false)
            continue;
        anyConsidered = true;
        const QString mismatch = setMismatch(set, flowAttributes);
        // Sets are alternatives, so the first one satisfied discards the reasons gathered so far.
        // A set with no constraint that applies to the flow is satisfied too.
        if (mismatch.isEmpty())
            return {};
        reasons.append(mismatch);
    }
    // An empty constraint_sets array ends here as well.
    if (!anyConsidered)
        return QStringLiteral("no constraint set of the receiver is enabled");
    reasons.removeDuplicates();
    return reasons.join(QLatin1String("; "));
}
