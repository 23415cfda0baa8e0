#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QDialog;

// What one modal dialog showed. kind is "warning", "critical", "information" or "question"
// for a message box, else the dialog's class name; text is a message box's text or the plain
// text of the dialog's first QTextEdit.
struct ModalRecord
{
    QString kind;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;

    bool operator==(const ModalRecord &other) const;
};
char *toString(const ModalRecord &record);

// While it lives, records every modal dialog that opens and then hands it to the next action,
// in order, to drive its widgets and close it. With no action left, a message box is closed by
// its first button and any other dialog rejected. A dialog that an action left open (a failed
// check inside it) is rejected, so the test fails instead of hanging.
class ModalCapture : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<void(QDialog *)>;

    explicit ModalCapture(QList<Action> actions = {});

    const QList<ModalRecord> &seen() const { return records; }

private:
    void poll();

    QList<Action> actions;
    QTimer timer;
    QList<ModalRecord> records;
};

// Shorthands for the expected records.
ModalRecord messageBox(const QString &kind, const QString &title, const QString &text);
