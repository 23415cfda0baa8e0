/*
 * Locks the command buttons and counts the command in commandsRunning for as long as the object
 * lives; the end of the last one queues the waiting checks.
 */
#pragma once

#include "app/buttonlock.h"
#include "app/mainwindow.h"

// One command of the window's (see MainWindow::Command).
class MainWindow::Command
{
public:
    explicit Command(MainWindow *window)
        : window(window), lock(window->commandButtons(), window->sender())
    {
        ++window->commandsRunning;
    }
    ~Command()
    {
        // The lock is released after this body, yet before the queued checks run.
        if (--window->commandsRunning == 0)
            window->runWaitingChecks();
    }
    Command(const Command &) = delete;
    Command &operator=(const Command &) = delete;

private:
    MainWindow *window;
    ButtonLock lock;
};
