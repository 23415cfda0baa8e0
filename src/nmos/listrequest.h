#pragma once

#include <QJsonArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// The outcome of reading one Node API list: the list, or why there is none.
struct ListResult
{
    QJsonArray items;
    QString error; // empty when the list was read

    bool ok() const { return error.isEmpty(); }
};

Q_DECLARE_METATYPE(ListResult)

// One asynchronous GET of a Node API list over an NmosReply (its transfer timeout and list
// size limit). It stays outside the blocking exchanges' nesting count, so background reads
// never take room from the operator's own actions. Deleting it aborts the exchange.
class ListRequest : public QObject
{
    Q_OBJECT

public:
    ListRequest(QNetworkAccessManager *manager, const QUrl &url, QObject *parent = nullptr);

signals:
    // Emitted once, from the event loop.
    void finished(const ListResult &result);
};
