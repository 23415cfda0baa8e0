#pragma once

#include "connectionshape.h"
#include "faultmode.h"
#include "nodeshape.h"

#include <QHostAddress>
#include <QString>

// How many senders and receivers of each format a node has.
struct EndpointCounts
{
    int videoSenders = 1;
    int audioSenders = 1;
    int dataSenders = 1;
    int videoReceivers = 1;
    int audioReceivers = 1;
    int dataReceivers = 1;
};

// How one simulated node is made up, where it listens and how it misbehaves.
struct NodeConfig
{
    QString label;
    EndpointCounts endpoints;
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 0; // 0: any free port
    int delayMs = 0;
    FaultMode fault = FaultMode::None;
    int trickleIntervalMs = 20; // between the bytes of a trickled reply
    // False: only the Connection API and the transport files answer, as for the mock devices
    // of a test registry, which a controller knows from the registry alone.
    bool nodeApi = true;
    // One device holds every sender and receiver, and BCP-002-01 group hints ("Group <n>")
    // tie each number's video, audio and data together.
    bool groupHints = false;
    ConnectionShape connection;
    NodeShape shape; // its connectionPort this node's own
};
