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

QByteArray foldName(const QByteArray &name)
{
    QByteArray folded = name;
    for (char &c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    if (!folded.endsWith('.') || folded.endsWith("\\."))
        folded.append('.');
    return folded;
}

namespace {

// The length of a name without the dot that ends it, as foldName() tells that dot.
int lengthWithoutFinalDot(const QByteArray &name)
{
    return name.endsWith('.') && !name.endsWith("\\.") ? name.size() - 1 : name.size();
}

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// As foldName(a) == foldName(b), without making either: responders compare every question
// of every query with their names.
bool sameName(const QByteArray &a, const QByteArray &b)
{
    const int length = lengthWithoutFinalDot(a);
    if (length != lengthWithoutFinalDot(b))
        return false;
    for (int i = 0; i < length; ++i) {
        if (folded(a.at(i)) != folded(b.at(i)))
            return false;
    }
    return true;
}

} // namespace QMdnsEngine
