#pragma once

#include "mdns/abstractserver.h"

#include <QNetworkInterface>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

namespace QMdnsEngine {

/// mDNS over UDP port 5353: joins 224.0.0.251 and ff02::fb on every interface that is up and
/// can multicast, and checks the interfaces again every few seconds. The sockets share
/// their address so that a system responder can run beside it. Of this machine's A and AAAA
/// records, each interface is sent those of its own addresses (RFC 6762 section 6.2).
class Server : public AbstractServer
{
    Q_OBJECT

public:
    explicit Server(QObject *parent = nullptr);

    void sendMessage(const Message &message) override;
    void sendMessageToAll(const Message &message) override;

private:
    void openSockets();
    void reportError(const QString &message);
    void checkInterfaces();
    bool join(QUdpSocket &socket, QSet<int> &joined, const QHostAddress &group,
              const QNetworkInterface &interface);
    void readDatagrams(QUdpSocket *socket);
    void send(QUdpSocket &socket, const QByteArray &packet, const QHostAddress &address,
              quint16 port);

    QUdpSocket m_ipv4Socket;
    QUdpSocket m_ipv6Socket;
    // Interfaces whose groups the sockets are members of, and those in use for sending.
    QSet<int> m_ipv4Joined;
    QSet<int> m_ipv6Joined;
    QSet<int> m_ipv4Interfaces;
    QSet<int> m_ipv6Interfaces;
    QTimer m_interfaceTimer;
};

} // namespace QMdnsEngine
