#pragma once

#include "mdns/message.h"

#include <QObject>
#include <QString>

namespace QMdnsEngine {

/// The network side of the library: sends and receives mDNS messages. Tests put a fake in
/// its place.
class AbstractServer : public QObject
{
    Q_OBJECT

public:
    explicit AbstractServer(QObject *parent = nullptr);

    /// Sends \a message by unicast to message.address() and message.port().
    virtual void sendMessage(const Message &message) = 0;
    /// Sends \a message to the mDNS groups on every interface in use.
    virtual void sendMessageToAll(const Message &message) = 0;

signals:
    void messageReceived(const QMdnsEngine::Message &message);
    void error(const QString &message);
};

} // namespace QMdnsEngine
