#pragma once

#include <QString>
#include <QVector>

namespace VmUtil {

// Splits "8.0.180" into its numbers. Every part must be a non-negative decimal number.
bool parseVersionNumber(const QString &text, QVector<int> *numbers);

// Compares numerically, part by part; a missing part counts as 0 (8.1 equals 8.1.0).
int compareVersionNumbers(const QVector<int> &a, const QVector<int> &b);

} // namespace VmUtil
