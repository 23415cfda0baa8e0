/*
 * Watches for the active modal widget from a timer and handles at most one dialog per tick. The
 * record is filled in before anything acts on the dialog, because an action may change, close or
 * delete it. Later comparisons use the records, through operator== and the text that toString()
 * gives.
 */
#include "support/modalcapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTextEdit>
#include <QtTest>

namespace {

QString iconKind(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Warning:
        return QStringLiteral("warning");
    case QMessageBox::Critical:
        return QStringLiteral("critical");
    case QMessageBox::Information:
        return QStringLiteral("information");
    case QMessageBox::Question:
        return QStringLiteral("question");
    case QMessageBox::NoIcon:
        break;
    }
    return QStringLiteral("no icon");
}

} // namespace

bool ModalRecord::operator==(const ModalRecord &other) const
{
    return kind == other.kind && title == other.title && text == other.text
        && buttons == other.buttons;
}

char *toString(const ModalRecord &record)
{
    // The buttons are printed in hex, so a lone OK button reads as "buttons 0x400". The returned
    // string is allocated on the heap and belongs to the caller.
    return QTest::toString(QStringLiteral("%1 \"%2\" \"%3\" buttons 0x%4")
                               .arg(record.kind, record.title, record.text)
                               .arg(int(record.buttons), 0, 16));
}

ModalCapture::ModalCapture(QList<Action> actions) : actions(std::move(actions))
{
    // A modal dialog runs its own event loop, in which this timer goes on firing.
    timer.setInterval(10);
    connect(&timer, &QTimer::timeout, this, &ModalCapture::poll);
    timer.start();
}

void ModalCapture::poll()
{
    // An action may delete the dialog; the guarded pointer then turns null and the check after the
    // action is skipped.
    QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;

    ModalRecord record;
    record.title = dialog->windowTitle();
    auto *box = qobject_cast<QMessageBox *>(dialog);
    if (box) {
        record.kind = iconKind(box->icon());
        record.text = box->text();
        record.buttons = box->standardButtons();
    } else {
        record.kind = QString::fromLatin1(dialog->metaObject()->className());
        if (auto *view = dialog->findChild<QTextEdit *>())
            record.text = view->toPlainText();
    }
    records.append(record);

    if (!actions.isEmpty())
        actions.takeFirst()(dialog);
    else if (box)
        box->buttons().first()->click();
    if (dialog && dialog->isVisible())
        dialog->reject();
}

ModalRecord messageBox(const QString &kind, const QString &title, const QString &text)
{
    // Expects a lone OK button, so a box that offers other buttons does not compare equal.
    return {kind, title, text, QMessageBox::Ok};
}
