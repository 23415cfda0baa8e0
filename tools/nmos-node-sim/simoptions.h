#pragma once

#include "faultmode.h"
#include "nodeconfig.h"
#include "registryoptions.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The simulator's command line.
struct SimOptions
{
    enum class Outcome { Run, ShowHelp, Error };
    // A node's label is its DNS-SD instance name: one DNS label.
    static constexpr int maxInstanceNameBytes = 63;

    int nodes = 1;
    EndpointCounts endpoints; // the same for every node
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 firstPort = 8080; // node n listens on firstPort + n - 1; 0: any free ports
    QString namePrefix = QStringLiteral("sim-node");
    QMap<int, int> delaysMs; // by node number; 0 for every node
    QMap<int, FaultMode> faults; // by node number; 0 for every node
    bool announce = true;
    bool hostNames = false; // every node its own host name, "<label>.local."
    bool countChanges = true; // bump the "ver_" TXT counters
    int announceOverMs = 0; // node n of N is first announced after (n - 1) / N of this
    int priority = 100;
    QString requestLog; // file that gets a line per request answered; empty: none
    int controlPort = -1; // of the control endpoint; 0: any free port; -1: none
    bool groupHints = false; // see NodeConfig
    RegistryOptions registry;
    ConnectionShape connection; // the same for every node
    NodeShape shape; // the same for every node, but for the Connection API's port

    // The nodes to simulate, numbered from 1 and labelled "<prefix>-<number>".
    QList<NodeConfig> nodeConfigs() const;
    // Node <number>, also one beyond "nodes" added while running.
    NodeConfig nodeConfig(int number) const;

    // arguments as QCoreApplication::arguments() gives them. With ShowHelp, message is the
    // help text; with Error, what is wrong.
    static Outcome parse(const QStringList &arguments, SimOptions *options, QString *message);
};
