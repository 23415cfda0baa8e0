#pragma once

#include "mdns/abstractserver.h"
#include "mdns/localaddresses.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QQueue>
#include <QSet>
#include <QTimer>
#include <QUdpSocket>

namespace QMdnsEngine {

/// mDNS over UDP port 5353: joins 224.0.0.251 and ff02::fb on every interface that is up and
/// can multicast, and checks the interfaces again every few seconds. The sockets share
/// their address so that a system responder can run beside it. Of this machine's A and AAAA
/// records, each interface is sent those of its own addresses (RFC 6762 section 6.2).
///
/// Datagrams wait in one queue per sender address and are parsed round-robin, one per sender
/// in turn and at most BatchSize per event-loop pass: a sender flooding datagrams gets its
/// share and no more, and the sockets are drained fast enough that the kernel does not drop
/// the others' packets. At most MaximumQueued datagrams wait in all; past that the oldest of
/// the longest queue goes. A sender alone may fill them all: one address may announce
/// thousands of services (a gateway, a simulator), and its announcements arrive together.
class Server : public AbstractServer
{
    Q_OBJECT

public:
    /// At most about 18 MB of 9 KB datagrams, usually well under 1 MB.
    static constexpr int MaximumQueued = 2048;
    static constexpr int BatchSize = 64;

    explicit Server(QObject *parent = nullptr);

    void sendMessage(const Message &message) override;
    void sendMessageToAll(const Message &message) override;

private:
    void openSockets();
    void reportError(const QString &message);
    void checkInterfaces();
    const LocalAddresses &localAddresses();
    bool join(QUdpSocket &socket, QSet<int> &joined, const QHostAddress &group,
              const QNetworkInterface &interface);
    void readDatagrams(QUdpSocket *socket);
    void enqueue(const QNetworkDatagram &datagram);
    void dropFromLongestQueue();
    void processQueued();
    void process(const QNetworkDatagram &datagram);
    void send(QUdpSocket &socket, const QByteArray &packet, const QHostAddress &address,
              quint16 port);
    void sendToGroup(QUdpSocket &socket, const QByteArray &packet, const QHostAddress &group,
                     int interfaceIndex, QSet<int> &failing);

    QUdpSocket m_ipv4Socket;
    QUdpSocket m_ipv6Socket;
    // Interfaces whose groups the sockets are members of, and those in use for sending.
    QSet<int> m_ipv4Joined;
    QSet<int> m_ipv6Joined;
    QSet<int> m_ipv4Interfaces;
    QSet<int> m_ipv6Interfaces;
    // The usable interfaces as last read, by index: looking one up reads the whole list from
    // the kernel, too much for every message sent.
    QHash<int, QNetworkInterface> m_usableInterfaces;
    // Interfaces where the last send to the group failed.
    QSet<int> m_ipv4Failing;
    QSet<int> m_ipv6Failing;
    // Read at most once a second, not for every message: a flood makes many queries.
    LocalAddresses m_localAddresses;
    QElapsedTimer m_localAddressesAge;
    QTimer m_interfaceTimer;
    QHash<QHostAddress, QQueue<QNetworkDatagram>> m_queues;
    // Senders with datagrams waiting, in the order they are served.
    QQueue<QHostAddress> m_turns;
    int m_queued = 0;
    QTimer m_processTimer;
};

} // namespace QMdnsEngine
