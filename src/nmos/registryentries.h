#pragma once

#include "nmos/endpointrecords.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// A listed sender or receiver and its node. Its connectionApi is the Connection API its
// device's "controls" name (connectionControlOf); empty when the device names none.
struct RegistrySender
{
    SenderConnection connection;
    QString nodeId;
};

struct RegistryReceiver
{
    ReceiverConnection connection;
    QString nodeId;
};

struct RegistryEntries
{
    QList<RegistrySender> senders;
    QList<RegistryReceiver> receivers;
};

// Where a registry's node is spoken to: the node address (NmosApi's form, "https://" before
// host:port for https) and the "host:port" entries show, of its first http endpoint in
// api.endpoints, else of its first https one, as the peer-to-peer path gives a node found
// at that host and port; both empty when there is none.
struct RegistryNodeEndpoint
{
    QString address;
    QString shown;
};
RegistryNodeEndpoint registryNodeEndpoint(const QJsonObject &node);

// The name a node's entries begin with: its label, else its hostname, else its id.
QString registryNodeName(const QJsonObject &node, const QString &nodeId);
