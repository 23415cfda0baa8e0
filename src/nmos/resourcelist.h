#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// Reading a Node API list body, apart from fetching it.

// Answers up to this size are read on the spot; longer ones on a worker thread, as parsing
// and freeing them would hold the window.
constexpr qint64 readInPlaceBytes = 256 * 1024;

// The top-level JSON array of a body; empty when the body is not one, and then problem (when
// given) says "Answer is not JSON" or "Answer is not a JSON array".
QJsonArray jsonArrayOf(const QByteArray &body, QString *problem = nullptr);

// The resources of a list that carry an IS-04 id, in list order, and what was left out.
struct ResourceList
{
    QJsonArray resources;
    int skipped = 0;
    QString firstSkipped; // the id of the first resource left out
};
ResourceList resourcesWithIds(const QJsonArray &list);
