#pragma once

#include "mediaprofile.h"
#include "nmos/taitime.h"
#include "nodeconfig.h"
#include "resourcekind.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <QVector>

// The IS-04 resources of one simulated node: the node, one device per index that groups
// that index's video, audio and data senders and receivers (or one device for all, grouped
// by group hints), and a source and a flow behind every sender. Ids are name-based UUIDs
// (RFC 4122 version 5) of the label and port, so a node started again under the same name
// and port keeps them.
class NodeModel
{
public:
    // connectionPort: the Connection API's, which may be the node's own.
    NodeModel(const NodeConfig &config, quint16 port, quint16 connectionPort);

    // Documents as a client sees them at base (scheme, host and port of the node) in a Node
    // API version: before v1.2 senders report no "subscription" and receivers not whether
    // theirs is active.
    QJsonObject self(const QUrl &base) const;
    QJsonArray list(ResourceKind kind, const QUrl &base,
                    const QString &version = QStringLiteral("v1.3")) const;
    // Empty when the node has no such resource.
    QJsonObject find(ResourceKind kind, const QString &id, const QUrl &base,
                     const QString &version = QStringLiteral("v1.3")) const;

    // The ids of one collection, in list order.
    QStringList ids(ResourceKind kind) const;
    MediaProfile::Format format(ResourceKind kind, const QString &id) const;
    QString label(ResourceKind kind, const QString &id) const;
    // The address of the simulated media network interface.
    QString mediaInterfaceIp() const;
    // The multicast group a sender sends to until it is told otherwise.
    QString defaultGroup(const QString &senderId) const;

    // The IS-04 "subscription" of a sender or receiver; a change is a new version. True
    // when it changed.
    bool setSubscription(ResourceKind kind, const QString &id, const QJsonObject &subscription);
    // A new version for a resource that changed outside its document (a sender's transport
    // file, a receiver's transport parameters).
    void touch(ResourceKind kind, const QString &id);

    QString connectionApiPath() const;

private:
    struct Resource
    {
        QJsonObject json;
        MediaProfile::Format format = MediaProfile::Format::Video;
        QString group; // senders only
    };

    void build();
    QString addSender(MediaProfile::Format format, int number, const QString &deviceId);
    QString addReceiver(MediaProfile::Format format, int number, const QString &deviceId);
    QJsonObject core(const QString &kind, int number, const QString &label,
                     const QString &description);
    QString nextVersion();
    QJsonObject groupHint(MediaProfile::Format format, int number) const;
    const QVector<Resource> &resources(ResourceKind kind) const;
    const Resource *resource(ResourceKind kind, const QString &id) const;
    Resource *mutableResource(ResourceKind kind, const QString &id);
    QJsonObject withBase(ResourceKind kind, QJsonObject json, const QUrl &base,
                         const QString &version) const;

    NodeConfig config;
    quint16 port;
    quint16 connectionPort;
    QJsonObject node;
    QVector<Resource> devices;
    QVector<Resource> sources;
    QVector<Resource> flows;
    QVector<Resource> senders;
    QVector<Resource> receivers;
    TaiTime lastVersion;
};
