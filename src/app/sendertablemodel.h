#pragma once

#include "app/planttablemodel.h"

#include <QHash>

// One row per sender of the plant: "Sender", "Format", "Device", "Node", "Receivers" (how
// many known receivers take it) and "Active".
class SenderTableModel : public PlantTableModel
{
    Q_OBJECT

public:
    enum Column { Sender, Format, Device, Node, Receivers, Active };

    explicit SenderTableModel(const PlantSource *source, QObject *parent = nullptr);

    // The sender's format, from its flow; empty when the flow is not known.
    static QString formatOf(const PlantSnapshot &plant, const PlantSender &sender);

protected:
    RowTexts rowTexts() const override;
    QSet<QString> touchedBy(const PlantChange &change) const override;

private:
    // Which sender each receiver took when last seen, so that a receiver that moves away
    // updates the count of the sender it left.
    mutable QHash<QString, QString> taken;
};
