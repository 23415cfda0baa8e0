#include "app/listednodes.h"

#include "nmos/nmosclient.h"

#include <QAbstractItemModel>

namespace {

// An entry's text is "<node name> (<address as shown>-<label>)"; the shown address holds no
// blank, while the name and the label may hold anything.
QString nodeName(const QString &displayText, const QString &label)
{
    const QString tail = QLatin1Char('-') + label + QLatin1Char(')');
    if (!displayText.endsWith(tail))
        return {};
    const QString head = displayText.left(displayText.size() - tail.size());
    const int at = head.lastIndexOf(QLatin1String(" ("));
    return at < 0 ? QString() : head.left(at);
}

} // namespace

ListedNodes::ListedNodes(QAbstractItemModel *senderEntries, QAbstractItemModel *receiverEntries,
                         QObject *parent)
    : QObject(parent), senderEntries(senderEntries), receiverEntries(receiverEntries)
{
    watch(senderEntries);
    watch(receiverEntries);
}

void ListedNodes::watch(QAbstractItemModel *model)
{
    const auto markStale = [this] { stale = true; };
    connect(model, &QAbstractItemModel::rowsInserted, this, markStale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, markStale);
    connect(model, &QAbstractItemModel::dataChanged, this, markStale);
    connect(model, &QAbstractItemModel::modelReset, this, markStale);
}

QString ListedNodes::nodeOfSender(const QString &senderId) const
{
    rebuild();
    return nodeBySender.value(senderId);
}

QString ListedNodes::nodeLabel(const QString &nodeAddress) const
{
    rebuild();
    return labelByNode.value(nodeAddress);
}

void ListedNodes::rebuild() const
{
    if (!stale)
        return;
    stale = false;
    nodeBySender.clear();
    labelByNode.clear();
    for (int row = 0; row < senderEntries->rowCount(); ++row) {
        const QVariant data = senderEntries->index(row, 0).data(Qt::UserRole);
        if (data.userType() != qMetaTypeId<NmosClient::SenderConnection>())
            continue;
        const auto sender = data.value<NmosClient::SenderConnection>();
        nodeBySender.insert(sender.id, sender.address);
        labelByNode.insert(sender.address, nodeName(sender.displayText, sender.label));
    }
    for (int row = 0; row < receiverEntries->rowCount(); ++row) {
        const QVariant data = receiverEntries->index(row, 0).data(Qt::UserRole);
        if (data.userType() != qMetaTypeId<NmosClient::ReceiverConnection>())
            continue;
        const auto receiver = data.value<NmosClient::ReceiverConnection>();
        labelByNode.insert(receiver.address, nodeName(receiver.displayText, receiver.label));
    }
}
