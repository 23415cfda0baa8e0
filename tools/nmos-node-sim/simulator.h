#pragma once

#include "requestlog.h"
#include "schemavalidator.h"
#include "simoptions.h"

#include <QList>
#include <QObject>

class MdnsRouter;
class NodeAnnouncer;
class SimNode;

namespace QMdnsEngine {
class AbstractServer;
class Hostname;
} // namespace QMdnsEngine

// The simulated nodes of one command line, with their announcements.
class Simulator : public QObject
{
    Q_OBJECT

public:
    // mdnsServer: where the announcements go; a real multicast DNS server when null.
    explicit Simulator(const SimOptions &options, QMdnsEngine::AbstractServer *mdnsServer = nullptr,
                       QObject *parent = nullptr);
    ~Simulator() override;

    // Starts every node and its announcement; false with the reason when a node cannot
    // listen.
    bool start(QString *errorText);
    QList<SimNode *> nodes() const { return simNodes; }
    // One more node, numbered after the last, started and announced as the others were; null
    // with the reason when it cannot listen.
    SimNode *addNode(QString *errorText);

signals:
    void nodeAdded(SimNode *node);

private:
    SimNode *startNode(const NodeConfig &config, QString *errorText);
    void announce();
    void announce(SimNode *node);
    QList<QHostAddress> announcedAddresses() const;

    SimOptions options;
    SchemaValidator validator;
    RequestLog requestLog;
    QList<SimNode *> simNodes;
    QMdnsEngine::AbstractServer *mdnsServer = nullptr;
    MdnsRouter *router = nullptr;
    QList<QHostAddress> addresses; // the host records name these
    QMdnsEngine::Hostname *sharedHostname = nullptr; // unless every node has its own
    QList<NodeAnnouncer *> nodeAnnouncers;
};
