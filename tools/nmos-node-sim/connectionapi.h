#pragma once

#include "httpserver.h"
#include "resourcekind.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class ConnectionEndpoint;
class SchemaValidator;
class NodeModel;

// The IS-05 v1.1 Connection API of one node: "/single/" and "/bulk/" for its senders and
// receivers. It keeps each resource's IS-04 "subscription" in step with its active state.
class ConnectionApi : public QObject
{
    Q_OBJECT

public:
    ConnectionApi(NodeModel &model, const SchemaValidator &validator, QObject *parent = nullptr);

    // segments: the path below /x-nmos/connection/v1.1/, split at "/".
    HttpResponse handle(const HttpRequest &request, const QStringList &segments);

    ConnectionEndpoint *endpoint(ResourceKind kind, const QString &id) const;
    // The SDP of a sender's active parameters; empty for an unknown sender.
    QByteArray transportFile(const QString &senderId) const;

signals:
    void resourceChanged(ResourceKind kind);

private:
    HttpResponse single(const HttpRequest &request, const QStringList &segments);
    HttpResponse endpointResource(const HttpRequest &request, ConnectionEndpoint *endpoint,
                                  const QString &resource);
    HttpResponse staged(const HttpRequest &request, ConnectionEndpoint *endpoint);
    HttpResponse bulk(const HttpRequest &request, const QStringList &segments);
    void addEndpoints(ResourceKind kind);
    bool syncSubscription(ConnectionEndpoint *endpoint);
    void onActivated(ConnectionEndpoint *endpoint);

    NodeModel &model;
    const SchemaValidator &validator;
    QHash<QString, ConnectionEndpoint *> senders;
    QHash<QString, ConnectionEndpoint *> receivers;
    QStringList senderOrder;
    QStringList receiverOrder;
};
