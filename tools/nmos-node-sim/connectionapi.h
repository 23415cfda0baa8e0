#pragma once

#include "connectionshape.h"
#include "httpserver.h"
#include "resourcekind.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class ConnectionEndpoint;
class SchemaValidator;
class NodeModel;

// The IS-05 v1.1 (or v1.0) Connection API of one node: "/single/" and "/bulk/" for its senders
// and receivers. It keeps each resource's IS-04 "subscription" in step with its active state.
class ConnectionApi : public QObject
{
    Q_OBJECT

public:
    ConnectionApi(NodeModel &model, const SchemaValidator &validator,
                  const ConnectionShape &shape = {}, QObject *parent = nullptr);

    // segments: the path below /x-nmos/connection/<version>/, split at "/".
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
    // /transporttype came with v1.1.
    bool hasTransportType() const { return shape.version != QLatin1String("v1.0"); }
    bool syncSubscription(ConnectionEndpoint *endpoint);
    void onActivated(ConnectionEndpoint *endpoint);

    NodeModel &model;
    const SchemaValidator &validator;
    const ConnectionShape shape;
    QHash<QString, ConnectionEndpoint *> senders;
    QHash<QString, ConnectionEndpoint *> receivers;
    QStringList senderOrder;
    QStringList receiverOrder;
};
