#pragma once

#include <QHash>
#include <QString>

// Each id text held once, however many records and indexes name it: a plant's ids are most
// of its text, and every device, flow and sender id is named by several others. A text stays
// while any use holds it.
class IdPool
{
public:
    // The pooled text of the id, one use more; an empty id is not pooled.
    QString take(const QString &id);
    // One use fewer; the text goes with its last.
    void drop(const QString &id);
    int size() const { return uses.size(); }

private:
    QHash<QString, int> uses;
};
