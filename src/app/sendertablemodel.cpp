/*
 * Fills the sender table from the plant snapshot and works out which rows a plant change affects.
 * A row joins a sender with its flow, device and node, so a change to one of those has to be
 * traced back to senders. The receiver count also depends on where a receiver was before, which
 * the snapshot no longer tells; the model remembers that itself, from construction on, and updates
 * it as changes are examined.
 */
#include "app/sendertablemodel.h"

#include "nmos/plantsource.h"

SenderTableModel::SenderTableModel(const PlantSource *source, QObject *parent)
    : PlantTableModel(
        source,
        {tr("Sender"), tr("Format"), tr("Device"), tr("Node"), tr("Receivers"), tr("Active")}, -1,
        parent)
{
    // Receivers already active are recorded now; otherwise the first change that moves one away
    // could not name the sender it left.
    const PlantSnapshot &plant = source->snapshot();
    for (const PlantReceiver &receiver : plant.receivers()) {
        if (receiver.active && !receiver.senderId.isEmpty())
            taken.insert(receiver.id, receiver.senderId);
    }
    // Virtual calls reach this class's rowTexts() only once the base constructor is done, so
    // loading belongs here.
    load();
}

QString SenderTableModel::formatOf(const PlantSnapshot &plant, const PlantSender &sender)
{
    const auto flow = plant.flows().constFind(sender.flowId);
    return flow == plant.flows().constEnd() ? QString() : flow->format;
}

PlantTableModel::RowTexts SenderTableModel::rowTexts() const
{
    struct Words
    {
        QString yes = tr("Yes");
        QString no = tr("No");
        // The counts of receivers most senders have, made once.
        QStringList counts {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                            QStringLiteral("3"), QStringLiteral("4")};
    };
    const auto texts = [](const PlantSnapshot &plant, const PlantSender &sender,
                          FormatNames *formats, const Words &words) {
        const auto device = plant.devices().constFind(sender.deviceId);
        const bool known = device != plant.devices().constEnd();
        // The device is dereferenced only when it was found; an unknown device leaves both the
        // Device and the Node cell blank.
        const auto node
            = known ? plant.nodes().constFind(device->nodeId) : plant.nodes().constEnd();
        const int taking = plant.receiversTaking(sender.id).size();
        // The order has to match the headers given in the constructor and the Column enum. Three
        // receivers take the ready text at index 3; seven are past the list and are formatted.
        return QStringList {plant.listedLabel(sender),
                            formats->of(formatOf(plant, sender)),
                            known ? device->label : QString(),
                            node == plant.nodes().constEnd() ? QString() : node->label,
                            taking < words.counts.size() ? words.counts.at(taking)
                                                         : QString::number(taking),
                            sender.active ? words.yes : words.no};
    };
    return rowTextsOver<PlantSender, Words>(&PlantSnapshot::senders, texts);
}

QSet<QString> SenderTableModel::touchedBy(const PlantChange &change) const
{
    const PlantSnapshot &plant = source()->snapshot();
    QSet<QString> touched = change.senders;
    QSet<QString> devices = change.devices;
    // Device and node labels appear in the rows, so a changed node widens to its devices, and
    // those to their senders.
    for (const QString &node : change.nodes)
        devices.unite(plant.devicesOfNode(node));
    for (const QString &device : qAsConst(devices))
        touched.unite(plant.sendersOfDevice(device));
    for (const QString &flow : change.flows)
        touched.unite(plant.sendersOfFlow(flow));
    for (const QString &id : change.senders) {
        const auto sender = plant.senders().constFind(id);
        // Its device's others: a label it takes or leaves may tell them apart, or no more.
        if (sender != plant.senders().constEnd())
            touched.unite(plant.sendersOfDevice(sender->deviceId));
    }
    // When a receiver moves from sender A to B, the remembered A and the new B are both touched,
    // as both counts change. The memory is overwritten on the way, so a second call with the same
    // change would no longer report A.
    for (const QString &id : change.receivers) {
        const QString before = taken.value(id);
        if (!before.isEmpty())
            touched.insert(before);
        const auto receiver = plant.receivers().constFind(id);
        if (receiver != plant.receivers().constEnd() && receiver->active
            && !receiver->senderId.isEmpty()) {
            taken.insert(id, receiver->senderId);
            touched.insert(receiver->senderId);
        } else {
            taken.remove(id);
        }
    }
    return touched;
}
