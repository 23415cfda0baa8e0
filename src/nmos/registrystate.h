#pragma once

#include "nmos/querypager.h"
#include "nmos/queryresource.h"
#include "nmos/registryentries.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

// The registry's resources as this client knows them, kept up to date from listings and
// grains. A complete listing replaces its list; an incomplete one and every grain only add,
// update or (for a removal) take out, so that nothing already known is lost to a bad page.
// Each change tells which nodes' entries it touched, and a node's entries are built from
// indexes, so that one grain costs one node's work, not the plant's.
class RegistryState
{
public:
    // The ids of the nodes whose entries may have changed.
    QSet<QString> apply(const QueryListing &listing);
    QSet<QString> apply(QueryResourceType type, const QVector<ResourceChange> &changes);

    const RegistryResources &resources() const { return current; }
    // Safe from several threads at once while nothing is applied.
    RegistryEntries entriesOf(const QString &nodeId) const;

private:
    QHash<QString, QJsonObject> &list(QueryResourceType type);
    void put(QueryResourceType type, const QString &id, const QJsonObject *resource,
             QSet<QString> *touched);
    void unindex(QueryResourceType type, const QString &id, const QJsonObject &resource,
                 QSet<QString> *touched);
    void index(QueryResourceType type, const QString &id, const QJsonObject &resource,
               QSet<QString> *touched);
    QString nodeOfDevice(const QString &deviceId) const;

    RegistryResources current;
    QHash<QString, QSet<QString>> devicesByNode;
    QHash<QString, QSet<QString>> sendersByDevice;
    QHash<QString, QSet<QString>> receiversByDevice;
    QHash<QString, QSet<QString>> sendersByFlow;
};
