/*
 * Turns dotted version text into integers and orders two such lists, so that 8.0.180 ranks above
 * 8.0.9, which a text comparison would reverse.
 */
#include "versionnumber.h"

#include <QStringList>

namespace VmUtil {

bool parseVersionNumber(const QString &text, QVector<int> *numbers)
{
    QVector<int> result;
    for (const QString &part : text.trimmed().split(QLatin1Char('.'))) {
        bool ok = false;
        // Empty parts, as in "8..1", and values beyond int leave ok false; *numbers then stays
        // untouched.
        const int number = part.toInt(&ok);
        // toInt alone would take "+1" and " 1"; only plain digits count.
        if (!ok || part.isEmpty() || !part.at(0).isDigit() || number < 0)
            return false;
        result.append(number);
    }
    *numbers = result;
    return true;
}

int compareVersionNumbers(const QVector<int> &a, const QVector<int> &b)
{
    for (int i = 0; i < qMax(a.size(), b.size()); ++i) {
        const int x = a.value(i, 0);
        const int y = b.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace VmUtil
