/*
 * Converts DNS names between escaped text and lists of labels, and folds or compares them without
 * regard to ASCII case. Splitting removes the escapes that joining adds, so dots inside a label
 * survive the round trip. Folding gives one spelling to use as a hash key, while the direct
 * comparison reaches its verdict without allocating.
 */
#include "mdns/dns.h"

namespace QMdnsEngine {

Q_LOGGING_CATEGORY(lcMdns, "patchdeck.mdns")

QHostAddress mdnsIpv4Address()
{
    return QHostAddress(QStringLiteral("224.0.0.251"));
}

QHostAddress mdnsIpv6Address()
{
    return QHostAddress(QStringLiteral("ff02::fb"));
}

// Empty labels are dropped, so the trailing dot adds none: "my\.host.local." gives "my.host" and
// "local". A lone backslash at the very end has nothing to escape and is kept.
QList<QByteArray> splitName(const QByteArray &name)
{
    QList<QByteArray> labels;
    QByteArray label;
    for (int i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        if (c == '\\' && i + 1 < name.size()) {
            label.append(name.at(++i));
        } else if (c == '.') {
            if (!label.isEmpty())
                labels.append(label);
            label.clear();
        } else {
            label.append(c);
        }
    }
    if (!label.isEmpty())
        labels.append(label);
    return labels;
}

QByteArray joinLabels(const QList<QByteArray> &labels)
{
    QByteArray name;
    for (const QByteArray &label : labels) {
        for (const char c : label) {
            if (c == '.' || c == '\\')
                name.append('\\');
            name.append(c);
        }
        name.append('.');
    }
    return name;
}

namespace {

// A name's final dot; an escaped dot ends a label, not the name.
bool endsWithRootDot(const QByteArray &name)
{
    return name.endsWith('.') && !name.endsWith("\\.");
}

// Bytes outside A to Z pass unchanged, so UTF-8 text stays intact and the locale has no influence.
char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

QByteArray foldName(const QByteArray &name)
{
    QByteArray result = name;
    for (char &c : result)
        c = folded(c);
    if (!endsWithRootDot(result))
        result.append('.');
    return result;
}

// As foldName(a) == foldName(b), without making either: responders compare every question
// of every query with their names.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    // The root dot is not counted: "host.local" and "host.local." both have length 10.
    const auto length = [](const QByteArray &name) {
        return endsWithRootDot(name) ? name.size() - 1 : name.size();
    };
    const int size = length(a);
    if (size != length(b))
        return false;
    for (int i = 0; i < size; ++i) {
        if (folded(a.at(i)) != folded(b.at(i)))
            return false;
    }
    return true;
}

} // namespace QMdnsEngine
