/*
 * Picks the Node API version to use with a node and remembers it by address. Version texts are
 * parsed to numbers for comparison and written back in one form to be matched against the spoken
 * list. Choosing keeps no state; a choice reaches the mutex-guarded table, shared by the whole
 * process, when a caller passes it to learn().
 */
#include "nmos/nodeapiversion.h"

#include "nmos/resourcelist.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QMutex>
#include <QMutexLocker>
#include <QQueue>
#include <QRegularExpression>
#include <QVersionNumber>

namespace {

// "v<major>.<minor>" without leading zeros, with the trailing "/" of an API listing allowed.
QVersionNumber numberOf(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^v(0|[1-9]\\d{0,3})\\.(0|[1-9]\\d{0,3})/?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    return QVersionNumber(match.captured(1).toInt(), match.captured(2).toInt());
}

QString textOf(const QVersionNumber &number)
{
    return QStringLiteral("v%1.%2").arg(number.majorVersion()).arg(number.minorVersion());
}

// Written from the GUI thread; listings read URLs on worker threads.
struct Table
{
    QMutex mutex;
    QHash<QString, QString> versions;
    QQueue<QString> order;
};

Table &table()
{
    static Table instance;
    return instance;
}

} // namespace

namespace NodeApiVersion {

const QStringList &spoken()
{
    static const QStringList versions {QStringLiteral("v1.0"), QStringLiteral("v1.1"),
                                       QStringLiteral("v1.2"), QStringLiteral("v1.3")};
    return versions;
}

QString fallback()
{
    return spoken().last();
}

QString highestOf(const QStringList &offered)
{
    QVersionNumber best;
    for (const QString &text : offered) {
        const QVersionNumber number = numberOf(text);
        // A higher version not spoken here is passed over: of "v1.1/", "v1.3/" and "v2.0/", the
        // last fails the spoken test and "v1.3" is returned, without its slash.
        if (!number.isNull() && number > best && spoken().contains(textOf(number)))
            best = number;
    }
    return best.isNull() ? QString() : textOf(best);
}

QString ofApiVer(const QString &apiVer, bool present)
{
    const QStringList parts = apiVer.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A value of commas alone leaves no parts and counts as empty, while one naming only versions
    // not spoken here gives an empty result.
    if (!present || parts.isEmpty())
        return spoken().first();
    return highestOf(parts);
}

QString ofListing(int httpStatus, const QByteArray &body)
{
    const QJsonArray listed = httpStatus / 100 == 2 ? jsonArrayOf(body) : QJsonArray();
    if (listed.isEmpty())
        return fallback();
    QStringList offered;
    for (const QJsonValue &version : listed)
        offered.append(version.toString());
    return highestOf(offered);
}

bool isBefore(const QString &version, const QString &other)
{
    // Text that is no version parses to a null number, which sorts before "v1.0".
    return numberOf(version) < numberOf(other);
}

QString of(const QString &address)
{
    Table &t = table();
    const QMutexLocker lock(&t.mutex);
    return t.versions.value(address, fallback());
}

bool isKnown(const QString &address)
{
    Table &t = table();
    const QMutexLocker lock(&t.mutex);
    return t.versions.contains(address);
}

void learn(const QString &address, const QString &version)
{
    if (address.isEmpty() || !spoken().contains(version))
        return;
    Table &t = table();
    const QMutexLocker lock(&t.mutex);
    // A known address keeps its place in the queue when its version changes, so each key stands
    // there once and both containers stay the same size.
    if (!t.versions.contains(address)) {
        if (t.order.size() >= capacity)
            t.versions.remove(t.order.dequeue());
        t.order.enqueue(address);
    }
    t.versions.insert(address, version);
}

} // namespace NodeApiVersion
