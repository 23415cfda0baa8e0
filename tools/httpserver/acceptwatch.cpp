#include "acceptwatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>

#ifdef Q_OS_LINUX
#include <sys/epoll.h>
#include <unistd.h>
#endif

void AcceptWatch::take(QTcpServer *server)
{
#ifdef Q_OS_LINUX
    // Owned by the application, so it goes before the event dispatcher.
    static AcceptWatch *watch = nullptr;
    if (!watch)
        watch = new AcceptWatch;
    // Notifiers serve their own thread only.
    if (server->thread() == watch->thread())
        watch->add(server);
#else
    Q_UNUSED(server)
#endif
}

AcceptWatch::AcceptWatch() : QObject(QCoreApplication::instance())
{
#ifdef Q_OS_LINUX
    descriptor = epoll_create1(EPOLL_CLOEXEC);
    if (descriptor < 0)
        return;
    notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &AcceptWatch::onReady);
#endif
}

AcceptWatch::~AcceptWatch()
{
#ifdef Q_OS_LINUX
    delete notifier;
    if (descriptor >= 0)
        close(descriptor);
#endif
}

bool AcceptWatch::add(QTcpServer *server)
{
#ifdef Q_OS_LINUX
    const qintptr socket = server->socketDescriptor();
    if (descriptor < 0 || socket < 0)
        return false;
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = int(socket);
    // A descriptor number closed with its earlier server is watched afresh.
    epoll_ctl(descriptor, EPOLL_CTL_DEL, int(socket), nullptr);
    if (epoll_ctl(descriptor, EPOLL_CTL_ADD, int(socket), &event) != 0)
        return false;
    servers.insert(socket, server);
    server->pauseAccepting();
    // A server that cannot accept (out of descriptors) stops accepting, as it does on its
    // own notifier; watched, its socket would stay ready and be tried on every pass.
    connect(server, &QTcpServer::acceptError, this, [this, socket] {
        epoll_ctl(descriptor, EPOLL_CTL_DEL, int(socket), nullptr);
        servers.remove(socket);
    });
    return true;
#else
    Q_UNUSED(server)
    return false;
#endif
}

void AcceptWatch::onReady()
{
#ifdef Q_OS_LINUX
    constexpr int batch = 64;
    epoll_event events[batch];
    const int ready = epoll_wait(descriptor, events, batch, 0);
    for (int i = 0; i < ready; ++i) {
        const int socket = events[i].data.fd;
        const QPointer<QTcpServer> server = servers.value(socket);
        // A closed descriptor leaves the epoll set by itself; its entry here goes now.
        if (!server || server->socketDescriptor() != socket) {
            servers.remove(socket);
            continue;
        }
        server->waitForNewConnection(0);
    }
#endif
}
