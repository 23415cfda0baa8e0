#pragma once

#include "app/planttablemodel.h"

#include <QHash>

// One row per receiver of the plant: "Receiver", "Format", "Device", "Node", "Receiving",
// "Since".
class ReceiverTableModel : public PlantTableModel
{
    Q_OBJECT

public:
    enum Column { Receiver, Format, Device, Node, Receiving, Since };

    explicit ReceiverTableModel(const PlantSource *source, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A word on the receiver's row until cleared, after what it receives, such as why its
    // caps rule out a sender about to be patched to it.
    void setNote(const QString &id, const QString &note);
    void clearNotes();

    // What the receiver receives as its row says it.
    static QString receivingText(const PlantSnapshot &plant, const PlantReceiver &receiver);

protected:
    RowTexts rowTexts() const override;
    QSet<QString> touchedBy(const PlantChange &change) const override;

private:
    // The words made once for many rows rather than once a row.
    struct Words
    {
        QString notControllable = tr("Not controllable");
        QString notReceiving = tr("Not receiving");
    };
    // With the receiver's device and node as found (null when not known).
    static QString receivingText(const PlantSnapshot &plant, const PlantReceiver &receiver,
                                 const PlantDevice *device, const PlantNode *node,
                                 const Words &words);
    static QString senderText(const PlantSnapshot &plant, const PlantSender &sender);

    QHash<QString, QString> notes;
};
