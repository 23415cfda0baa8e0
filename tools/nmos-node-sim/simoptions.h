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

    int nodes = 1;
    EndpointCounts endpoints; // the same for every node
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 firstPort = 8080; // node n listens on firstPort + n - 1; 0: any free ports
    QString namePrefix = QStringLiteral("sim-node");
    int delayMs = 0;
    QMap<int, FaultMode> faults; // by node number; 0 for every node
    bool announce = true;
    int priority = 100;
    RegistryOptions registry;

    // The nodes to simulate, numbered from 1 and labelled "<prefix>-<number>".
    QList<NodeConfig> nodeConfigs() const;

    // arguments as QCoreApplication::arguments() gives them. With ShowHelp, message is the
    // help text; with Error, what is wrong.
    static Outcome parse(const QStringList &arguments, SimOptions *options, QString *message);
};
