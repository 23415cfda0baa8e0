#pragma once

#include <QWidget>

class PlantSource;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class ReceiverTableModel;
class SenderTableModel;

// The whole plant in two tables: every receiver with what it receives, every sender with how
// many receivers take it. One filter field narrows both as the operator types.
class PlantWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PlantWindow(PlantSource *source, QWidget *parent = nullptr);

    QTableView *receiverView() const { return receiverTable; }
    QTableView *senderView() const { return senderTable; }

private:
    QTableView *buildTable(QSortFilterProxyModel *proxy);
    // The table the operator last worked in, the receivers' at first.
    QTableView *currentTable() const;
    void copyShownRows();

    PlantSource *source;
    ReceiverTableModel *receivers;
    SenderTableModel *senders;
    QSortFilterProxyModel *receiverRows;
    QSortFilterProxyModel *senderRows;
    QLineEdit *filter;
    QTableView *receiverTable;
    QTableView *senderTable;
    QPushButton *copyButton;
    QLabel *counts;
    QTableView *lastUsed = nullptr;
};
