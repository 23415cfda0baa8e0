/*
 * Brings up the configured nodes and, unless announcing is turned off, one mDNS announcer for
 * each. All announcers share a single mDNS server and host name, and each follows the resource
 * changes of its node.
 */
#include "simulator.h"

#include "is05schemas.h"
#include "nodeannouncer.h"
#include "simlogging.h"
#include "simnode.h"

#include "mdns/hostname.h"
#include "mdns/server.h"

Simulator::Simulator(const SimOptions &options, QObject *parent)
    : QObject(parent), options(options), validator(is05SchemaDirectory())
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
    for (const NodeConfig &config : options.nodeConfigs()) {
        auto *node = new SimNode(config, validator, this);
        // Appended before it starts, so after a failure nodes() also holds the node that could not
        // listen. Those started earlier keep running until the Simulator is destroyed.
        simNodes.append(node);
        if (!node->start(errorText))
            return false;
    }
    if (!options.announce)
        return true;

    mdnsServer = new QMdnsEngine::Server(this);
    connect(mdnsServer, &QMdnsEngine::Server::error, this,
            [](const QString &message) { qCWarning(lcSim).noquote() << "mDNS:" << message; });
    hostname = new QMdnsEngine::Hostname(mdnsServer, this);
    // A separate loop after all nodes have started: port() is final by then even when 0 was
    // configured, and nothing is announced if a node fails.
    for (SimNode *node : qAsConst(simNodes)) {
        auto *announcer = new NodeAnnouncer(mdnsServer, hostname, node->config().label,
                                            node->port(), options.priority);
        connect(node, &SimNode::resourceChanged, announcer, &NodeAnnouncer::resourceChanged);
        nodeAnnouncers.append(announcer);
    }
    return true;
}
