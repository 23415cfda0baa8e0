#pragma once

#include "nmos/devicecontrols.h"
#include "nmos/endpointresource.h"
#include "nmos/querypager.h"
#include "nmos/queryresource.h"
#include "nmos/registryentries.h"

#include <QHash>
#include <QJsonObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

// The registry's resources as this client knows them, kept up to date from listings and
// grains. A complete listing replaces its list; an incomplete one and every grain only add,
// update or (for a removal) take out, so that nothing already known is lost to a bad page.
// Each change tells which nodes' entries it touched, and a node's entries are built from
// indexes, so that one grain costs one node's work, not the plant's.
//
// Changes come from one thread; the readers may be on any, and wait while a change is
// applied.
class RegistryState
{
public:
    // The ids of the nodes whose entries may have changed.
    QSet<QString> apply(const QueryListing &listing);
    QSet<QString> apply(QueryResourceType type, const QVector<ResourceChange> &changes);

    RegistryEntries entriesOf(const QString &nodeId) const;
    // The senders and receivers of the node's devices; controls, when given, gets where each
    // of those devices is controlled (connectionControlOf its "controls"), by device id.
    NodeResources resourcesOf(const QString &nodeId,
                              QHash<QString, ConnectionControl> *controls = nullptr) const;
    bool hasNode(const QString &nodeId) const;
    QString nodeName(const QString &nodeId) const;
    RegistryNodeEndpoint nodeEndpoint(const QString &nodeId) const;
    // A node listed at this node address (the smallest id of several); empty when none is.
    QString nodeAt(const QString &address) const;
    // The node whose device holds the sender; empty when the registry lists no such sender.
    QString nodeOfSender(const QString &senderId) const;
    std::optional<EndpointResource> sender(const QString &senderId) const;
    // Every resource of the kind, for a reader that takes the whole plant.
    QVector<QJsonObject> allOf(QueryResourceType type) const;

private:
    QHash<QString, QJsonObject> &list(QueryResourceType type);
    void put(QueryResourceType type, const QString &id, const QJsonObject *resource,
             QSet<QString> *touched);
    void unindex(QueryResourceType type, const QString &id, const QJsonObject &resource,
                 QSet<QString> *touched);
    void index(QueryResourceType type, const QString &id, const QJsonObject &resource,
               QSet<QString> *touched);
    // Unlocked, for the readers above.
    QString nodeOfDevice(const QString &deviceId) const;
    EndpointResource senderResource(const QJsonObject &sender) const;
    NodeResources nodeResources(const QString &nodeId, QHash<QString, ConnectionControl> *controls,
                                bool videoOnly) const;

    mutable QReadWriteLock lock;
    QHash<QString, QJsonObject> nodes;
    QHash<QString, QJsonObject> devices;
    QHash<QString, QJsonObject> senders;
    QHash<QString, QJsonObject> receivers;
    QHash<QString, QJsonObject> flows;
    QHash<QString, QSet<QString>> devicesByNode;
    QHash<QString, QSet<QString>> sendersByDevice;
    QHash<QString, QSet<QString>> receiversByDevice;
    QHash<QString, QSet<QString>> sendersByFlow;
    QHash<QString, QSet<QString>> nodesByAddress;
};
