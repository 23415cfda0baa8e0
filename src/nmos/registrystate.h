#pragma once

#include "nmos/devicecontrols.h"
#include "nmos/endpointresource.h"
#include "nmos/idpool.h"
#include "nmos/jsonpool.h"
#include "nmos/plantsnapshot.h"
#include "nmos/querypager.h"
#include "nmos/queryresource.h"
#include "nmos/registryentries.h"
#include "nmos/registryrecords.h"

#include <QHash>
#include <QJsonObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The registry's resources as this client knows them, kept up to date from listings and
// grains. A complete listing replaces its list; an incomplete one and every grain only add,
// update or (for a removal) take out, so that nothing already known is lost to a bad page.
// Each change tells which nodes' entries it touched, and a node's entries are built from
// indexes, so that one grain costs one node's work, not the plant's. Each resource is kept as
// a record of the fields read (registryrecords.h), each id's text once (IdPool) and each distinct
// caps, flow's attributes and controls once (JsonPool).
//
// Changes come from one thread; the readers may be on any, and wait while a change is
// applied.
class RegistryState
{
public:
    // The ids of the nodes whose entries may have changed. A listing's pages are applied as
    // they come; a complete one's last then takes out what neither its ids nor its resources
    // name.
    QSet<QString> apply(const QueryListing &listing);
    // changedIds, when given, gets the ids whose records came, went or changed: a sync
    // grain mostly repeats what is known.
    QSet<QString> apply(QueryResourceType type, const QVector<ResourceChange> &changes,
                        QSet<QString> *changedIds = nullptr);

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
    // The plant view's records of every resource of the kinds in whole (replacing what the
    // plant held of them), and of these ids of other kinds (taken out where the registry no
    // longer lists them), made from the records with their texts shared.
    PlantDelta plantDelta(const QSet<QueryResourceType> &whole,
                          const QHash<QueryResourceType, QSet<QString>> &ids = {}) const;

private:
    QStringList ids(QueryResourceType type) const;
    // Unlocked, for plantDelta(): one record, or its id's removal when there is none.
    void putPlant(QueryResourceType type, const QString &id, PlantDelta *delta,
                  QSet<QString> *formats) const;
    int count(QueryResourceType type) const;
    // Whether the record came, went or changed.
    bool put(QueryResourceType type, const QString &id, const QJsonObject *resource,
             QSet<QString> *touched);
    template <typename Record>
    bool put(QHash<QString, Record> &records, const QString &id, const Record *record,
             QSet<QString> *touched);
    // Index (in) or unindex a record, noting the nodes whose entries it touches.
    void index(const QString &id, const RegistryNodeRecord &node, bool in, QSet<QString> *touched);
    void index(const QString &id, const RegistryDeviceRecord &device, bool in,
               QSet<QString> *touched);
    void index(const QString &id, const RegistryFlowRecord &flow, bool in, QSet<QString> *touched);
    void index(const QString &id, const RegistrySenderRecord &sender, bool in,
               QSet<QString> *touched);
    void index(const QString &id, const RegistryReceiverRecord &receiver, bool in,
               QSet<QString> *touched);
    // A record's ids taken from the pool (in) or given back.
    void pool(RegistryNodeRecord &, bool) { }
    void pool(RegistryDeviceRecord &device, bool in);
    void pool(RegistryFlowRecord &flow, bool in);
    void pool(RegistrySenderRecord &sender, bool in);
    void pool(RegistryReceiverRecord &receiver, bool in);
    void pool(EndpointResource &endpoint, bool in);
    // Unlocked, for the readers above.
    QString nodeOfDevice(const QString &deviceId) const;
    EndpointResource senderResource(const RegistrySenderRecord &sender) const;
    NodeResources nodeResources(const QString &nodeId, QHash<QString, ConnectionControl> *controls,
                                bool videoOnly) const;

    mutable QReadWriteLock lock;
    IdPool idPool;
    JsonPool jsonPool;
    // The control read of each pooled set of device controls.
    QHash<QJsonArray, ConnectionControl> controlOf;
    QHash<QString, RegistryNodeRecord> nodes;
    QHash<QString, RegistryDeviceRecord> devices;
    QHash<QString, RegistrySenderRecord> senders;
    QHash<QString, RegistryReceiverRecord> receivers;
    QHash<QString, RegistryFlowRecord> flows;
    // A link per member: a set per device and per flow cost a few hundred bytes each, and
    // most hold one to a few ids.
    QMultiHash<QString, QString> devicesByNode;
    QMultiHash<QString, QString> sendersByDevice;
    QMultiHash<QString, QString> receiversByDevice;
    QMultiHash<QString, QString> sendersByFlow;
    QMultiHash<QString, QString> nodesByAddress;
};
