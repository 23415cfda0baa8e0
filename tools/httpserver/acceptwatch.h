#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QSocketNotifier;
class QTcpServer;

// Watches the listening sockets of every server in the process through one descriptor
// (Linux epoll), so that a process listening on thousands of ports, as the node simulator
// does, does not have the event loop poll each of them on every pass. A watched server
// accepts from here instead of from its own notifier. Elsewhere servers keep their own.
class AcceptWatch : public QObject
{
    Q_OBJECT

public:
    // Makes the listening server accept through the process's watch; a server it cannot
    // take keeps accepting on its own.
    static void take(QTcpServer *server);

private:
    AcceptWatch();
    ~AcceptWatch() override;
    bool add(QTcpServer *server);
    void onReady();

    int descriptor = -1;
    QSocketNotifier *notifier = nullptr;
    QHash<qintptr, QPointer<QTcpServer>> servers;
};
