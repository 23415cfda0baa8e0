/*
 * Takes a group of buttons out of use for one scope: the constructor notes each button's enabled
 * state and the widget to focus, and the destructor puts both back.
 */
#include "app/buttonlock.h"

#include <QWidget>

ButtonLock::ButtonLock(const QList<QPushButton *> &buttons, QObject *pressed)
{
    auto *clicked = qobject_cast<QPushButton *>(pressed);
    if (clicked && buttons.contains(clicked))
        focus = clicked;
    else if (!buttons.isEmpty())
        focus = buttons.first()->window()->focusWidget();
    // Runs after the focus has been noted, since disabling the focused button moves it.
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
    if (focus && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
}
