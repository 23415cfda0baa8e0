/*
 * Converts names between the escaped text form and lists of raw labels, and compares them.
 * splitName() and joinLabels() undo each other, apart from empty labels, which splitName() drops.
 * Comparison goes through foldName(), which first brings letter case and the trailing dot to one
 * form.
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

QList<QByteArray> splitName(const QByteArray &name)
{
    QList<QByteArray> labels;
    QByteArray label;
    for (int i = 0; i < name.size(); ++i) {
        const char c = name.at(i);
        // The character after a backslash is taken literally: "a\.b.local." gives the labels "a.b"
        // and "local".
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
    // A name without its trailing dot still yields its last label.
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

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return foldName(a) == foldName(b);
}

} // namespace QMdnsEngine
