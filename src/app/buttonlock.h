#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>

class QObject;
class QWidget;

// Disables buttons for as long as it lives, so that a command that waits for the network
// cannot be started again inside its own wait; each button gets back the state it had. The
// keyboard focus, which Qt moves on from a button that is disabled, comes back to the button
// that started the command (or to wherever it was) at the end.
class ButtonLock
{
public:
    // pressed: the button whose click started the command, if any.
    explicit ButtonLock(const QList<QPushButton *> &buttons, QObject *pressed = nullptr);
    ~ButtonLock();
    ButtonLock(const ButtonLock &) = delete;
    ButtonLock &operator=(const ButtonLock &) = delete;

private:
    QList<QPair<QPointer<QPushButton>, bool>> locked;
    QPointer<QWidget> focus;
};
