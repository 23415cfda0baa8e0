#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the event loop on SIGINT and SIGTERM, so that a program stopped from a terminal, by
// the session or by a service manager winds down as on a normal quit (the simulator's nodes
// say goodbye over multicast DNS). The handler only writes to a socket pair; the quit
// happens in the event loop. Construct it just before exec(): QCoreApplication::quit() does
// nothing while no event loop runs, so a signal handled by an earlier processEvents() would
// be lost.
class QuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit QuitOnSignal(QObject *parent = nullptr);

private:
    static void handle(int signal);
    void onSignal();

    QSocketNotifier *notifier = nullptr;
};
