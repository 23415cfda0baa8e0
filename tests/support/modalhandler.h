#pragma once

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Handles the modal dialogs that a call opens while it lives: each action gets the next
// modal widget, in order, and closes it. It polls, since exec() holds the test's stack. A
// dialog that an action left open (a failed check inside it) is rejected, so the test
// fails instead of hanging.
class ModalHandler
{
public:
    using Action = std::function<void(QWidget *modal)>;

    explicit ModalHandler(QList<Action> actions) : pending(std::move(actions))
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { poll(); });
        timer.start(5);
    }
    ModalHandler(const ModalHandler &) = delete;
    ModalHandler &operator=(const ModalHandler &) = delete;

    int handled() const { return count; }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == current || pending.isEmpty())
            return;
        current = modal;
        ++count;
        pending.takeFirst()(modal);
        if (current && current->isVisible()) {
            if (auto *dialog = qobject_cast<QDialog *>(current.data()))
                dialog->reject();
            else
                current->close();
        }
    }

    QList<Action> pending;
    QTimer timer;
    QPointer<QWidget> current;
    int count = 0;
};
