/*
 * Keeps the shared server in a QPointer, which becomes null once the application object has
 * deleted it.
 */
#include "discovery/mdnsserver.h"

#include "mdns/server.h"

#include <QCoreApplication>
#include <QPointer>

QMdnsEngine::AbstractServer *applicationMdnsServer()
{
    static QPointer<QMdnsEngine::Server> server;
    if (!server)
        server = new QMdnsEngine::Server(QCoreApplication::instance());
    return server;
}
