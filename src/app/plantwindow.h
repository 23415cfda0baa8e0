#pragma once

#include "app/plantpatcher.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class ButtonLock;
class PlantRows;
class PlantSource;
class QNetworkAccessManager;
class QLabel;
class QLineEdit;
class QPushButton;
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
    ~PlantWindow() override;

    // The buttons of the other window's commands: disabled while one of this window's runs,
    // as this window's commandButtons() are while one of the other's does, so that only one
    // command runs at a time.
    using Buttons = std::function<QList<QPushButton *>()>;
    void setOtherCommandButtons(Buttons buttons) { otherButtons = std::move(buttons); }
    QList<QPushButton *> commandButtons() const { return {connectButton, disconnectButton}; }

    QTableView *receiverView() const { return receiverTable; }
    QTableView *senderView() const { return senderTable; }

signals:
    // One of this window's commands holds the lock from the first until the second.
    void commandStarted();
    void commandEnded();

private:
    QTableView *buildTable(PlantRows *rows);
    // The table the operator last worked in, the receivers' at first.
    QTableView *currentTable() const;
    void copyShownRows();
    // The selected rows' ids.
    QStringList selectedIds(QTableView *table) const;
    void connectSelection();
    void disconnectSelection();
    // Disables this window's and the other window's command buttons until the command ends.
    void lockCommands();
    // Carries the plan out; the commands stay locked until it has.
    void run(const PlantPatchPlan &plan, const QString &title);
    void report(const QString &title, const PlantPatchPlan &plan,
                const PlantPatcher::Outcome &outcome);

    PlantSource *source;
    ReceiverTableModel *receivers;
    SenderTableModel *senders;
    PlantRows *receiverRows;
    PlantRows *senderRows;
    QLineEdit *filter;
    QTableView *receiverTable;
    QTableView *senderTable;
    QPushButton *copyButton;
    QPushButton *connectButton;
    QPushButton *disconnectButton;
    QNetworkAccessManager *manager;
    Buttons otherButtons;
    // While a command runs.
    std::unique_ptr<ButtonLock> lock;
    QLabel *counts;
    // What the last command did.
    QLabel *commandStatus;
    QTableView *lastUsed = nullptr;
};
