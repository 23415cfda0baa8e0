/*
 * Builds the text rows of the receivers' table and works out which rows a plant change makes
 * stale. rowTexts() makes each row's stored texts from a snapshot, and touchedBy() returns the ids
 * of the receivers whose texts may differ after a change. Notes are kept apart from those texts,
 * by receiver id, and data() adds them only as a cell is read. Setting or clearing a note
 * therefore rebuilds no row; it only signals the cell.
 */
#include "app/receivertablemodel.h"

#include "nmos/plantsource.h"

#include <utility>

ReceiverTableModel::ReceiverTableModel(const PlantSource *source, QObject *parent)
    : PlantTableModel(source,
                      {tr("Receiver"), tr("Format"), tr("Device"), tr("Node"), tr("Receiving")},
                      Receiving, parent)
{
    // While the base constructor runs, virtual calls do not reach this class's overrides, such as
    // rowTexts(); from here on they do.
    load();
}

QVariant ReceiverTableModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = PlantTableModel::data(index, role);
    // Other roles and columns get the base value unchanged, and with no notes at all the id lookup
    // is skipped.
    if (index.column() != Receiving || notes.isEmpty()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return value;
    const QString note = notes.value(idAt(index.row()));
    // Both texts go in by one arg() call, so a "%2" inside a sender's label is not taken for a
    // placeholder. "Not receiving" with the note "caps" reads "Not receiving (caps)".
    return note.isEmpty() ? value : tr("%1 (%2)").arg(value.toString(), note);
}

// Replaces an earlier note of the same receiver. A note for an id without a row is kept without a
// signal and shows if the receiver gets a row later.
void ReceiverTableModel::setNote(const QString &id, const QString &note)
{
    notes.insert(id, note);
    const int row = rowOf(id);
    if (row >= 0)
        emit dataChanged(index(row, Receiving), index(row, Receiving));
}

void ReceiverTableModel::clearNotes()
{
    // The notes are emptied before any signal goes out, so a view that reads the cells again at
    // once finds them gone.
    const QHash<QString, QString> cleared = std::exchange(notes, {});
    for (auto it = cleared.cbegin(); it != cleared.cend(); ++it) {
        const int row = rowOf(it.key());
        if (row >= 0)
            emit dataChanged(index(row, Receiving), index(row, Receiving));
    }
}

QString ReceiverTableModel::receivingText(const PlantSnapshot &plant, const PlantReceiver &receiver)
{
    const auto device = plant.devices().constFind(receiver.deviceId);
    return receivingText(plant, receiver, device == plant.devices().constEnd() ? nullptr : &*device,
                         plant.nodeOfDevice(receiver.deviceId), Words());
}

QString ReceiverTableModel::receivingText(const PlantSnapshot &plant, const PlantReceiver &receiver,
                                          const PlantDevice *device, const PlantNode *node,
                                          const Words &words)
{
    // The first case that applies wins: an inactive receiver on a node with a problem shows the
    // problem, not "Not receiving".
    if (node && !node->problem.isEmpty())
        return tr("Node not answering: %1").arg(node->problem);
    if (device && device->control.kind == ConnectionControl::Kind::NotControllable)
        return words.notControllable;
    // A sender id alone is not enough: a receiver that is inactive but still names a sender counts
    // as not receiving.
    if (!receiver.active || receiver.senderId.isEmpty())
        return words.notReceiving;
    const auto sender = plant.senders().constFind(receiver.senderId);
    if (sender == plant.senders().constEnd())
        return tr("Unknown sender %1").arg(receiver.senderId);
    return senderText(plant, *sender);
}

QString ReceiverTableModel::senderText(const PlantSnapshot &plant, const PlantSender &sender)
{
    const PlantNode *senderNode = plant.nodeOfDevice(sender.deviceId);
    const QString label = plant.listedLabel(sender);
    return senderNode ? tr("%1 @ %2").arg(label, senderNode->label) : label;
}

PlantTableModel::RowTexts ReceiverTableModel::rowTexts() const
{
    // Each record looked up once: a plant's rows are made by the hundred thousand.
    const auto texts = [](const PlantSnapshot &plant, const PlantReceiver &receiver,
                          FormatNames *formats, const Words &words) {
        const auto found = plant.devices().constFind(receiver.deviceId);
        const PlantDevice *device = found == plant.devices().constEnd() ? nullptr : &*found;
        // The node is reached only through the device, so a receiver whose device is unknown gets
        // empty texts for both.
        const auto foundNode
            = device ? plant.nodes().constFind(device->nodeId) : plant.nodes().constEnd();
        const PlantNode *node = foundNode == plant.nodes().constEnd() ? nullptr : &*foundNode;
        // The texts must stay in the order of the Column enum, as data() finds the receiving text
        // by its column.
        return QStringList {plant.listedLabel(receiver), formats->of(receiver.format),
                            device ? device->label : QString(), node ? node->label : QString(),
                            receivingText(plant, receiver, device, node, words)};
    };
    return rowTextsOver<PlantReceiver, Words>(&PlantSnapshot::receivers, texts);
}

// Follows a change to every row that quotes it. If node N changes, its device D is added, then D's
// sender S, then receiver R on another node that takes S, because R's row shows S's label and N's.
QSet<QString> ReceiverTableModel::touchedBy(const PlantChange &change) const
{
    const PlantSnapshot &plant = source()->snapshot();
    QSet<QString> touched = change.receivers;
    // Walks the change's own set while the copy grows. A receiver no longer in the snapshot stays
    // in the result but brings in no others.
    for (const QString &id : change.receivers) {
        const auto receiver = plant.receivers().constFind(id);
        // Its device's others: a label it takes or leaves may tell them apart, or no more.
        if (receiver != plant.receivers().constEnd())
            touched.unite(plant.receiversOfDevice(receiver->deviceId));
    }
    QSet<QString> devices = change.devices;
    for (const QString &node : change.nodes)
        devices.unite(plant.devicesOfNode(node));
    QSet<QString> senders = change.senders;
    for (const QString &device : qAsConst(devices)) {
        touched.unite(plant.receiversOfDevice(device));
        senders.unite(plant.sendersOfDevice(device));
    }
    for (const QString &sender : qAsConst(senders))
        touched.unite(plant.receiversTaking(sender));
    return touched;
}
