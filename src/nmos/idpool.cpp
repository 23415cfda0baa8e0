/*
 * Counts the uses of each id text and hands out the hash's own key, so equal ids share one
 * string's data.
 */
#include "nmos/idpool.h"

QString IdPool::take(const QString &id)
{
    if (id.isEmpty())
        return id;
    auto found = uses.find(id);
    if (found == uses.end())
        found = uses.insert(id, 0);
    ++*found;
    return found.key();
}

void IdPool::drop(const QString &id)
{
    const auto found = uses.find(id);
    if (found != uses.end() && --*found <= 0)
        uses.erase(found);
}
