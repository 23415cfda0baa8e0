#include "firstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

void mark(const char *line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

} // namespace

FirstPaint::FirstPaint(QWidget *window) : QObject(window)
{
    window->installEventFilter(this);
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !painted) {
        painted = true;
        mark("painting\n");
        // Runs once the event loop is back, after the frame has been painted and flushed.
        QTimer::singleShot(0, qApp, [] {
            mark("shown\n");
            QCoreApplication::quit();
        });
    }
    return QObject::eventFilter(watched, event);
}
