#pragma once

#include "nmos/knownnodes.h"

#include <QHash>
#include <QObject>
#include <QString>

class QAbstractItemModel;

// The known nodes as the device lists hold them: the transmitter list's entries name their
// senders and nodes, the receiver list's their nodes. The index is rebuilt on the first
// look-up after a list changed.
class ListedNodes : public QObject, public KnownNodes
{
    Q_OBJECT

public:
    ListedNodes(QAbstractItemModel *senderEntries, QAbstractItemModel *receiverEntries,
                QObject *parent = nullptr);

    QString nodeOfSender(const QString &senderId) const override;
    QString nodeLabel(const QString &nodeAddress) const override;

private:
    void watch(QAbstractItemModel *model);
    void rebuild() const;

    QAbstractItemModel *senderEntries;
    QAbstractItemModel *receiverEntries;
    mutable bool stale = true;
    mutable QHash<QString, QString> nodeBySender;
    mutable QHash<QString, QString> labelByNode;
};
