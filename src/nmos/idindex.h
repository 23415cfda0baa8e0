#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Indexes of ids by the id they belong to (a node's devices, a device's senders, ...).
namespace IdIndex {

// Takes id out of key's set; a set left empty goes, so that the index shrinks with what it
// indexes.
inline void unlink(QHash<QString, QSet<QString>> &index, const QString &key, const QString &id)
{
    const auto members = index.find(key);
    if (members == index.end())
        return;
    members->remove(id);
    if (members->isEmpty())
        index.erase(members);
}

} // namespace IdIndex
