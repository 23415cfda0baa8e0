#pragma once

#include "app/plantstore.h"
#include "app/salvo.h"
#include "simoptions.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class ConnectionEndpoint;
class SimNode;
class Simulator;

// Simulated nodes as tests take them: on loopback ports of the system's choosing and not
// announced, so reached by address or through a registry.
SimOptions testNodes(int nodes, const QString &namePrefix);
// The simulator of these options, started; null, the reason warned, where it did not start.
std::unique_ptr<Simulator> startedSimulator(const SimOptions &options);

// Simulated nodes as the plant window knows them: a transmitter node and receiver nodes (each
// its own simulator, so that a test can take one away, with or without the bulk interface),
// read through their Node APIs into a store that a test may then change.
struct SimPlant
{
    SimPlant();
    ~SimPlant();

    std::unique_ptr<Simulator> tx;
    std::vector<std::unique_ptr<Simulator>> rx;
    PlantStore plant;
    int requestsAnswered = 0; // by every node, once read
    int txDelayMs = 0; // before each of the transmitter's replies; set before start()

    bool start(bool bulk, int receiverNodes = 2);
    QList<SimNode *> rxNodes() const;
    // The receivers of every receiver node, in node order.
    QList<ConnectionEndpoint *> receivers() const;
    static QList<ConnectionEndpoint *> receiversOf(const SimNode &node);
    // Every receiver of the receiver nodes taking the transmitter's sender of its format.
    Salvo salvo() const;
    // The senders as if they listed no manifest_href.
    void dropManifests();
};
