#include "mdns/server.h"

#include "mdns/dns.h"
#include "mdns/messageparser.h"
#include "mdns/messagewriter.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

#include <algorithm>

namespace QMdnsEngine {

namespace {

constexpr int InterfaceCheckInterval = 5000;

bool usable(const QNetworkInterface &interface)
{
    const auto flags = interface.flags();
    return flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
        && flags.testFlag(QNetworkInterface::CanMulticast);
}

bool hasIpv4Address(const QNetworkInterface &interface)
{
    const auto entries = interface.addressEntries();
    return std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry &entry) {
        return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
    });
}

} // namespace

Server::Server(QObject *parent) : AbstractServer(parent)
{
    connect(&m_ipv4Socket, &QUdpSocket::readyRead, this, [this] { readDatagrams(&m_ipv4Socket); });
    connect(&m_ipv6Socket, &QUdpSocket::readyRead, this, [this] { readDatagrams(&m_ipv6Socket); });
    connect(&m_interfaceTimer, &QTimer::timeout, this, &Server::checkInterfaces);
    openSockets();
    m_interfaceTimer.start(InterfaceCheckInterval);
}

void Server::openSockets()
{
    const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    if (!m_ipv4Socket.bind(QHostAddress::AnyIPv4, MdnsPort, mode))
        reportError(tr("Cannot bind the IPv4 mDNS socket: %1").arg(m_ipv4Socket.errorString()));
    if (!m_ipv6Socket.bind(QHostAddress::AnyIPv6, MdnsPort, mode))
        reportError(tr("Cannot bind the IPv6 mDNS socket: %1").arg(m_ipv6Socket.errorString()));
    // RFC 6762 section 11: mDNS packets go out with an IP TTL (hop limit) of 255.
    m_ipv4Socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
    m_ipv6Socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
    m_ipv4Socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    m_ipv6Socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    checkInterfaces();
}

void Server::reportError(const QString &message)
{
    qCWarning(lcMdns).noquote() << message;
    // Queued: the sockets open in the constructor, before anyone can connect to error().
    QMetaObject::invokeMethod(
        this, [this, message] { emit error(message); }, Qt::QueuedConnection);
}

void Server::checkInterfaces()
{
    QSet<int> seen4;
    QSet<int> seen6;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!usable(interface))
            continue;
        const int index = interface.index();
        if (m_ipv4Socket.state() == QAbstractSocket::BoundState && hasIpv4Address(interface)) {
            seen4.insert(index);
            if (!m_ipv4Interfaces.contains(index)) {
                if (m_ipv4Socket.joinMulticastGroup(mdnsIpv4Address(), interface))
                    qCDebug(lcMdns) << "Joined 224.0.0.251 on" << interface.name();
                else
                    seen4.remove(index);
            }
        }
        if (m_ipv6Socket.state() == QAbstractSocket::BoundState) {
            seen6.insert(index);
            if (!m_ipv6Interfaces.contains(index)) {
                if (m_ipv6Socket.joinMulticastGroup(mdnsIpv6Address(), interface))
                    qCDebug(lcMdns) << "Joined ff02::fb on" << interface.name();
                else
                    seen6.remove(index);
            }
        }
    }
    // Interfaces that went away left their groups with them.
    m_ipv4Interfaces = seen4;
    m_ipv6Interfaces = seen6;
}

void Server::readDatagrams(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        Message message;
        message.setAddress(datagram.senderAddress());
        message.setPort(quint16(datagram.senderPort()));
        message.setInterfaceIndex(int(datagram.interfaceIndex()));
        QByteArray reason;
        if (!parseMessage(datagram.data(), message, &reason)) {
            qCDebug(lcMdns) << "Dropped a malformed packet from" << datagram.senderAddress()
                            << reason.constData();
            continue;
        }
        emit messageReceived(message);
    }
}

void Server::send(QUdpSocket &socket, const QByteArray &packet, const QHostAddress &address,
                  quint16 port)
{
    if (socket.writeDatagram(packet, address, port) < 0)
        qCDebug(lcMdns) << "Cannot send to" << address << socket.errorString();
}

void Server::sendMessage(const Message &message)
{
    const QByteArray packet = writeMessage(message);
    const bool ipv4 = message.address().protocol() == QAbstractSocket::IPv4Protocol;
    send(ipv4 ? m_ipv4Socket : m_ipv6Socket, packet, message.address(), message.port());
}

void Server::sendMessageToAll(const Message &message)
{
    const QByteArray packet = writeMessage(message);
    for (const int index : qAsConst(m_ipv4Interfaces)) {
        m_ipv4Socket.setMulticastInterface(QNetworkInterface::interfaceFromIndex(index));
        send(m_ipv4Socket, packet, mdnsIpv4Address(), MdnsPort);
    }
    for (const int index : qAsConst(m_ipv6Interfaces)) {
        m_ipv6Socket.setMulticastInterface(QNetworkInterface::interfaceFromIndex(index));
        send(m_ipv6Socket, packet, mdnsIpv6Address(), MdnsPort);
    }
}

} // namespace QMdnsEngine
