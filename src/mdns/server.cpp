/*
 * Carries mDNS packets between two UDP sockets and the messageReceived() signal. Incoming
 * datagrams go from readDatagrams() into a queue per sender, and a zero-interval timer drives
 * processQueued(), which takes them out in turn for parsing. m_queues, m_turns and m_queued
 * describe one backlog and change together: a waiting sender stands in m_turns once, and no empty
 * queue is kept. Outgoing messages are first fitted to their interface by LocalAddresses.
 * checkInterfaces() runs when the sockets open and then on a timer, and renews the interface sets
 * that sendMessageToAll() walks.
 */
#include "mdns/server.h"

#include "mdns/dns.h"
#include "mdns/localaddresses.h"
#include "mdns/messageparser.h"
#include "mdns/messagewriter.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QPointer>

#include <algorithm>

namespace QMdnsEngine {

namespace {

constexpr int InterfaceCheckInterval = 5000;
constexpr qint64 LocalAddressesMaxAge = 1000;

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

// A response whose answers were all addresses of other interfaces has nothing to say here.
bool answersNothing(const Message &message, const Message &own)
{
    // Only a response emptied by the selection is held back; a query, or a response that had no
    // records to begin with, still goes out.
    return message.isResponse() && !message.records().isEmpty() && own.records().isEmpty();
}

} // namespace

Server::Server(QObject *parent) : AbstractServer(parent)
{
    connect(&m_ipv4Socket, &QUdpSocket::readyRead, this, [this] { readDatagrams(&m_ipv4Socket); });
    connect(&m_ipv6Socket, &QUdpSocket::readyRead, this, [this] { readDatagrams(&m_ipv6Socket); });
    connect(&m_interfaceTimer, &QTimer::timeout, this, &Server::checkInterfaces);
    // A zero interval runs one batch per event-loop pass, after pending events.
    m_processTimer.setInterval(0);
    connect(&m_processTimer, &QTimer::timeout, this, &Server::processQueued);
    openSockets();
    m_interfaceTimer.start(InterfaceCheckInterval);
}

void Server::openSockets()
{
    const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    // A failed bind is reported but stops nothing else: checkInterfaces() skips a socket that is
    // not bound, so the other protocol works on alone.
    if (!m_ipv4Socket.bind(QHostAddress::AnyIPv4, MdnsPort, mode))
        reportError(tr("Cannot bind the IPv4 mDNS socket: %1").arg(m_ipv4Socket.errorString()));
    if (!m_ipv6Socket.bind(QHostAddress::AnyIPv6, MdnsPort, mode))
        reportError(tr("Cannot bind the IPv6 mDNS socket: %1").arg(m_ipv6Socket.errorString()));
    // RFC 6762 section 11: mDNS packets go out with an IP TTL (hop limit) of 255.
    m_ipv4Socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
    m_ipv6Socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 255);
    // With loopback on, group packets also reach listeners on this machine, so the server can
    // receive its own messages.
    m_ipv4Socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    m_ipv6Socket.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    // Has to follow the binds, as groups are joined only on a bound socket.
    checkInterfaces();
}

// The queued call has this server as its context object, so it is dropped if the server is
// destroyed before the event loop gets to it.
void Server::reportError(const QString &message)
{
    qCWarning(lcMdns).noquote() << message;
    // Queued: the sockets open in the constructor, before anyone can connect to error().
    QMetaObject::invokeMethod(
        this, [this, message] { emit error(message); }, Qt::QueuedConnection);
}

void Server::checkInterfaces()
{
    // An interface that is down still counts as present, because its membership lasts, but it is
    // in neither usable set. One that is gone leaves present too; if it stayed in the joined sets,
    // join() would return early should its index come back.
    QSet<int> present;
    QSet<int> usable4;
    QSet<int> usable6;
    m_usableInterfaces.clear();
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const int index = interface.index();
        present.insert(index);
        if (!usable(interface))
            continue;
        m_usableInterfaces.insert(index, interface);
        // The address is checked on every pass, so an interface that gets its first IPv4 address
        // later is joined within about five seconds.
        if (m_ipv4Socket.state() == QAbstractSocket::BoundState && hasIpv4Address(interface)
            && join(m_ipv4Socket, m_ipv4Joined, mdnsIpv4Address(), interface))
            usable4.insert(index);
        if (m_ipv6Socket.state() == QAbstractSocket::BoundState
            && join(m_ipv6Socket, m_ipv6Joined, mdnsIpv6Address(), interface))
            usable6.insert(index);
    }
    // Interfaces that went away left their groups with them.
    m_ipv4Joined.intersect(present);
    m_ipv6Joined.intersect(present);
    m_ipv4Interfaces = usable4;
    m_ipv6Interfaces = usable6;
    // An interface that drops out of use loses its failure mark, so a failure after its return is
    // logged again.
    m_ipv4Failing.intersect(usable4);
    m_ipv6Failing.intersect(usable6);
}

// The age counts from the last read, not the last call: after a read at 0 ms, calls at 400 and 900
// ms share the copy and one at 1100 ms reads again. The reference stays valid, but a later call
// may replace what it refers to.
const LocalAddresses &Server::localAddresses()
{
    if (!m_localAddressesAge.isValid() || m_localAddressesAge.hasExpired(LocalAddressesMaxAge)) {
        m_localAddresses = LocalAddresses::current();
        m_localAddressesAge.start();
    }
    return m_localAddresses;
}

bool Server::join(QUdpSocket &socket, QSet<int> &joined, const QHostAddress &group,
                  const QNetworkInterface &interface)
{
    // The kernel keeps a membership while its interface is down or without an address and
    // refuses a second one, so a group is joined once for as long as the interface exists.
    if (joined.contains(interface.index()))
        return true;
    // A failed join is not recorded, so the next interface check tries it again.
    if (!socket.joinMulticastGroup(group, interface))
        return false;
    qCDebug(lcMdns).noquote() << "Joined" << group.toString() << "on" << interface.name();
    joined.insert(interface.index());
    return true;
}

void Server::readDatagrams(QUdpSocket *socket)
{
    // Reading without parsing keeps up with any sender; the rest waits for its turn. A read
    // finding nothing ends it: asking first whether a datagram waits costs a system call for
    // every datagram.
    for (int read = 0; read < MaximumQueued; ++read) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        enqueue(datagram);
    }
    // Runs only while datagrams wait, as a zero-interval timer left active would keep the event
    // loop busy.
    if (m_queued > 0 && !m_processTimer.isActive())
        m_processTimer.start();
}

void Server::enqueue(const QNetworkDatagram &datagram)
{
    const QHostAddress source = datagram.senderAddress();
    auto queue = m_queues.find(source);
    // A queue and its turn are created together: processQueued() uses the queue of the sender it
    // takes from m_turns without checking that it exists.
    if (queue == m_queues.end()) {
        queue = m_queues.insert(source, {});
        m_turns.enqueue(source);
    }
    queue->enqueue(datagram);
    // The new datagram is queued before one is dropped. If one sender has 2000 waiting and
    // another's 49th arrives, the total is 2049 and the first sender loses its oldest.
    if (++m_queued > MaximumQueued)
        dropFromLongestQueue();
}

// Needs at least one queue, which holds because enqueue() has just filled one. Queues of equal
// length are decided by hash order.
void Server::dropFromLongestQueue()
{
    auto longest = m_queues.begin();
    for (auto it = m_queues.begin(); it != m_queues.end(); ++it) {
        if (it->size() > longest->size())
            longest = it;
    }
    longest->dequeue();
    --m_queued;
    // The longest queue runs empty only if every sender had a single datagram waiting. Its key is
    // read before erase() invalidates the iterator.
    if (longest->isEmpty()) {
        m_turns.removeOne(longest.key());
        m_queues.erase(longest);
    }
}

void Server::processQueued()
{
    // A listener may delete this server while it handles a message.
    const QPointer<Server> self(this);
    // A sender with more waiting goes to the back: A with three datagrams and B with one are
    // served A, B, A, A. self is tested before m_turns, which is gone once the server is deleted.
    for (int done = 0; done < BatchSize && self && !m_turns.isEmpty(); ++done) {
        const QHostAddress source = m_turns.dequeue();
        auto queue = m_queues.find(source);
        const QNetworkDatagram datagram = queue->dequeue();
        --m_queued;
        if (queue->isEmpty())
            m_queues.erase(queue);
        else
            m_turns.enqueue(source);
        // Comes after all the bookkeeping, because a listener may delete the server here. The
        // datagram is a local copy and outlives it.
        process(datagram);
    }
    if (self && m_turns.isEmpty())
        m_processTimer.stop();
}

void Server::process(const QNetworkDatagram &datagram)
{
    Message message;
    // Sender and interface are not in the packet's bytes, so they are taken from the datagram;
    // resolvers need them to scope link-local addresses.
    message.setAddress(datagram.senderAddress());
    message.setPort(quint16(datagram.senderPort()));
    message.setInterfaceIndex(int(datagram.interfaceIndex()));
    QByteArray reason;
    if (!parseMessage(datagram.data(), message, &reason)) {
        qCDebug(lcMdns) << "Dropped a malformed packet from" << datagram.senderAddress()
                        << reason.constData();
        return;
    }
    emit messageReceived(message);
}

void Server::send(QUdpSocket &socket, const QByteArray &packet, const QHostAddress &address,
                  quint16 port)
{
    if (socket.writeDatagram(packet, address, port) < 0)
        qCDebug(lcMdns) << "Cannot send to" << address << socket.errorString();
}

// The index serves only the log and the failure marks; the caller must already have set the
// socket's multicast interface. Sends that fail, fail, work and fail log at the first, third and
// fourth.
void Server::sendToGroup(QUdpSocket &socket, const QByteArray &packet, const QHostAddress &group,
                         int interfaceIndex, QSet<int> &failing)
{
    // A namespace or host without a route for a group fails every send: said once per
    // interface, and again after a send there has worked.
    const auto name
        = [interfaceIndex] { return QNetworkInterface::interfaceNameFromIndex(interfaceIndex); };
    if (socket.writeDatagram(packet, group, MdnsPort) < 0) {
        if (!failing.contains(interfaceIndex)) {
            failing.insert(interfaceIndex);
            qCDebug(lcMdns).noquote()
                << "Cannot send to" << group.toString() << "on" << name() << socket.errorString();
        }
    } else if (failing.remove(interfaceIndex)) {
        qCDebug(lcMdns).noquote() << "Sending to" << group.toString() << "on" << name()
                                  << "works again";
    }
}

void Server::sendMessage(const Message &message)
{
    Message own = message;
    // Without an interface index there is nothing to select by, and the message goes out with all
    // its records.
    if (message.interfaceIndex() > 0) {
        own = localAddresses().forInterface(message, message.interfaceIndex());
        if (answersNothing(message, own))
            return;
    }
    const bool ipv4 = message.address().protocol() == QAbstractSocket::IPv4Protocol;
    send(ipv4 ? m_ipv4Socket : m_ipv6Socket, writeMessage(own), message.address(), message.port());
}

void Server::sendMessageToAll(const Message &message)
{
    const LocalAddresses &local = localAddresses();
    const auto sendToAll = [&](QUdpSocket &socket, const QSet<int> &interfaces,
                               const QHostAddress &group, QSet<int> &failing) {
        for (const int index : interfaces) {
            const Message own = local.forInterface(message, index);
            if (answersNothing(message, own))
                continue;
            // The multicast interface is a setting of the socket that lasts until changed, so it
            // is set before each send.
            socket.setMulticastInterface(m_usableInterfaces.value(index));
            sendToGroup(socket, writeMessage(own), group, index, failing);
        }
    };
    sendToAll(m_ipv4Socket, m_ipv4Interfaces, mdnsIpv4Address(), m_ipv4Failing);
    sendToAll(m_ipv6Socket, m_ipv6Interfaces, mdnsIpv6Address(), m_ipv6Failing);
}

} // namespace QMdnsEngine
