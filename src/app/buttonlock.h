#pragma once

#include <QList>
#include <QPointer>
#include <QPushButton>

// Disables buttons for as long as it lives, so that a command that waits for the network
// cannot be started again inside its own wait; each button gets back the state it had.
class ButtonLock
{
public:
    explicit ButtonLock(const QList<QPushButton *> &buttons);
    ~ButtonLock();
    ButtonLock(const ButtonLock &) = delete;
    ButtonLock &operator=(const ButtonLock &) = delete;

private:
    QList<QPair<QPointer<QPushButton>, bool>> locked;
};
