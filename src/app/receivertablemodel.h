#pragma once

#include "app/planttablemodel.h"

// One row per receiver of the plant: "Receiver", "Format", "Device", "Node", "Receiving",
// "Since".
class ReceiverTableModel : public PlantTableModel
{
    Q_OBJECT

public:
    enum Column { Receiver, Format, Device, Node, Receiving, Since };

    explicit ReceiverTableModel(const PlantSource *source, QObject *parent = nullptr);

    // What the receiver receives as its row says it.
    static QString receivingText(const PlantSnapshot &plant, const PlantReceiver &receiver);

protected:
    bool textsOf(const QString &id, QStringList *texts) const override;
    QSet<QString> touchedBy(const PlantChange &change) const override;
    QStringList allIds() const override;
};
