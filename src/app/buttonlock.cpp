#include "app/buttonlock.h"

ButtonLock::ButtonLock(const QList<QPushButton *> &buttons)
{
    for (QPushButton *button : buttons) {
        locked.append({button, button->isEnabled()});
        button->setEnabled(false);
    }
}

ButtonLock::~ButtonLock()
{
    for (const auto &[button, wasEnabled] : qAsConst(locked)) {
        if (button)
            button->setEnabled(wasEnabled);
    }
}
