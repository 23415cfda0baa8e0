#include "simulator.h"

#include "filelimit.h"
#include "is05schemas.h"
#include "mdnsrouter.h"
#include "nodeannouncer.h"
#include "simlogging.h"
#include "simnode.h"

#include "mdns/hostname.h"
#include "mdns/server.h"

#include <QTimer>

namespace {

// Each node listens on one socket and holds the connections of a few clients.
constexpr int descriptorsPerNode = 2;
constexpr int descriptorsBesideNodes = 64;

// A DNS host label of letters, digits and hyphens (RFC 952, RFC 1123 section 2.1).
QByteArray hostLabel(const QString &label)
{
    QByteArray name = label.toUtf8();
    for (char &c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= '0' && c <= '9') || c == '-';
        if (!allowed)
            c = '-';
    }
    return name;
}

} // namespace

Simulator::Simulator(const SimOptions &options, QMdnsEngine::AbstractServer *mdnsServer,
                     QObject *parent)
    : QObject(parent), options(options), validator(is05SchemaDirectory()), mdnsServer(mdnsServer)
{
}

// The announcements go first, so that their goodbyes leave while the nodes still answer.
Simulator::~Simulator()
{
    // The announcers are created without a parent, so they are deleted here; the nodes are
    // children and go later, in the QObject destructor.
    qDeleteAll(nodeAnnouncers);
}

bool Simulator::start(QString *errorText)
{
    if (!FileLimit::ensure(options.nodes * descriptorsPerNode + descriptorsBesideNodes, errorText))
        return false;
    if (!options.requestLog.isEmpty() && !requestLog.open(options.requestLog, errorText))
        return false;
    for (const NodeConfig &config : options.nodeConfigs()) {
        if (!startNode(config, errorText))
            return false;
    }
    // A node without a Node API has nothing to announce.
    if (options.announce && !options.registry.nodesWithoutNodeApi)
        announce();
    return true;
}

SimNode *Simulator::addNode(QString *errorText)
{
    const NodeConfig config = options.nodeConfig(simNodes.size() + 1);
    if (config.label.toUtf8().size() > SimOptions::maxInstanceNameBytes) {
        *errorText = QStringLiteral("No room for another node: \"%1\" is too long a name")
                         .arg(config.label);
        return nullptr;
    }
    SimNode *node = startNode(config, errorText);
    if (!node)
        return nullptr;
    if (router)
        announce(node);
    emit nodeAdded(node);
    return node;
}

SimNode *Simulator::startNode(const NodeConfig &config, QString *errorText)
{
    auto *node = new SimNode(config, validator, this);
    simNodes.append(node);
    connect(node, &SimNode::requestAnswered, this,
            [this, node](const QByteArray &method, const QByteArray &target, int status) {
                requestLog.request(node->config().label, method, target, status);
            });
    if (node->start(errorText))
        return node;
    // A node that does not listen takes no number.
    simNodes.removeLast();
    delete node;
    return nullptr;
}

// A node listening on one address is announced on that address alone: a client must not
// be sent to addresses where nothing answers.
QList<QHostAddress> Simulator::announcedAddresses() const
{
    const QHostAddress &listen = options.listenAddress;
    if (listen == QHostAddress::Any || listen == QHostAddress::AnyIPv4
        || listen == QHostAddress::AnyIPv6)
        return {}; // every address of the machine
    return {listen};
}

void Simulator::announce()
{
    if (!mdnsServer) {
        auto *server = new QMdnsEngine::Server(this);
        connect(server, &QMdnsEngine::Server::error, this,
                [](const QString &message) { qCWarning(lcSim).noquote() << "mDNS:" << message; });
        mdnsServer = server;
    }
    router = new MdnsRouter(mdnsServer, this);
    addresses = announcedAddresses();
    if (!options.hostNames)
        sharedHostname = new QMdnsEngine::Hostname(mdnsServer, QByteArray(), addresses, this);
    for (int i = 0; i < simNodes.size(); ++i) {
        SimNode *node = simNodes.at(i);
        const qint64 delayMs = qint64(options.announceOverMs) * i / simNodes.size();
        if (delayMs == 0)
            announce(node);
        else
            QTimer::singleShot(delayMs, this, [this, node] { announce(node); });
    }
}

void Simulator::announce(SimNode *node)
{
    MdnsChannel *channel = router->addChannel();
    QMdnsEngine::Hostname *hostname = sharedHostname
        ? sharedHostname
        : new QMdnsEngine::Hostname(channel, hostLabel(node->config().label), addresses, channel);
    auto *announcer = new NodeAnnouncer(channel, hostname, node->config().label, node->port(),
                                        options.priority, node->config().shape.nodeApiVersions);
    if (options.countChanges)
        connect(node, &SimNode::resourceChanged, announcer, &NodeAnnouncer::resourceChanged);
    connect(channel, &MdnsChannel::announced, this, [this, node, hostname] {
        requestLog.announced(node->config().label, hostname->hostname());
    });
    nodeAnnouncers.append(announcer);
}
