/*
 * Keeps one counted copy of each distinct object or array. The public overloads wrap their
 * argument in a QJsonValue and meet in the private pair, which finds the copy by equality.
 */
#include "nmos/jsonpool.h"

#include <QJsonDocument>

QJsonObject JsonPool::take(const QJsonObject &value)
{
    // Empty values bypass the counts here and in drop(), so the two stay balanced.
    return value.isEmpty() ? value : take(QJsonValue(value)).toObject();
}

QJsonArray JsonPool::take(const QJsonArray &value)
{
    return value.isEmpty() ? value : take(QJsonValue(value)).toArray();
}

bool JsonPool::drop(const QJsonObject &value)
{
    return !value.isEmpty() && drop(QJsonValue(value));
}

bool JsonPool::drop(const QJsonArray &value)
{
    return !value.isEmpty() && drop(QJsonValue(value));
}

QJsonValue JsonPool::take(const QJsonValue &value)
{
    auto found = uses.find(value);
    if (found == uses.end()) {
        // Read anew from its text, so that it holds nothing of the resource it came with.
        const QJsonDocument copy = QJsonDocument::fromJson(
            value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                            : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        found
            = uses.insert(copy.isArray() ? QJsonValue(copy.array()) : QJsonValue(copy.object()), 0);
    }
    ++*found;
    return found.key();
}

bool JsonPool::drop(const QJsonValue &value)
{
    const auto found = uses.find(value);
    // False both for a value not in the pool and for one that still has uses left.
    if (found == uses.end() || --*found > 0)
        return false;
    uses.erase(found);
    return true;
}
