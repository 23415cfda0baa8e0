/*
 * Registers Message as a metatype so that queued messageReceived connections can carry it.
 */
#include "mdns/abstractserver.h"

namespace QMdnsEngine {

AbstractServer::AbstractServer(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<Message>();
}

} // namespace QMdnsEngine
