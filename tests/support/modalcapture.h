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

// While it lives, records every modal dialog that opens and then closes it: a message box by
// its first button, any other dialog by the given closer (by default reject()).
class ModalCapture : public QObject
{
    Q_OBJECT

public:
    using Closer = std::function<void(QDialog *)>;

    explicit ModalCapture(Closer closer = {});

    const QList<ModalRecord> &seen() const { return records; }

private:
    void poll();

    Closer closer;
    QTimer timer;
    QList<ModalRecord> records;
};

// Shorthands for the expected records.
ModalRecord messageBox(const QString &kind, const QString &title, const QString &text);
