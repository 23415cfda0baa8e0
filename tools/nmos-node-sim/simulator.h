#pragma once

#include "jsonschemavalidator.h"
#include "simoptions.h"

#include <QList>
#include <QObject>

class NodeAnnouncer;
class SimNode;

namespace QMdnsEngine {
class Hostname;
class Server;
} // namespace QMdnsEngine

// The simulated nodes of one command line, with their announcements.
class Simulator : public QObject
{
    Q_OBJECT

public:
    explicit Simulator(const SimOptions &options, QObject *parent = nullptr);
    ~Simulator() override;

    // Starts every node and its announcement; false with the reason when a node cannot
    // listen.
    bool start(QString *errorText);
    QList<SimNode *> nodes() const { return simNodes; }

private:
    SimOptions options;
    JsonSchemaValidator validator;
    QList<SimNode *> simNodes;
    QMdnsEngine::Server *mdnsServer = nullptr;
    QMdnsEngine::Hostname *hostname = nullptr;
    QList<NodeAnnouncer *> nodeAnnouncers;
};
