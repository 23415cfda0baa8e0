#pragma once

#include "httpserver.h"
#include "nodeconfig.h"
#include "resourcekind.h"

#include <QObject>
#include <QUrl>

#include <memory>

class ConnectionApi;
class SchemaValidator;
class NodeApi;
class NodeModel;

// One simulated NMOS node on its own HTTP port: the Node API, the Connection API and the
// senders' transport files, with the node's injected delay and fault applied to every reply.
class SimNode : public QObject
{
    Q_OBJECT

public:
    SimNode(const NodeConfig &config, const SchemaValidator &validator, QObject *parent = nullptr);
    ~SimNode() override;

    // Listens and builds the resources (their ids depend on the port).
    bool start(QString *errorText);

    const NodeConfig &config() const { return nodeConfig; }
    quint16 port() const;
    // The Connection API's port: the node's own unless it has one of its own.
    quint16 connectionPort() const;
    // "host:port", as the application takes a node address.
    QString address() const;
    // Valid after start.
    NodeModel &model() const { return *resources; }
    ConnectionApi &connectionApi() const { return *connections; }

signals:
    void resourceChanged(ResourceKind kind);
    void requestAnswered(const QByteArray &method, const QByteArray &target, int status);

private:
    // Which APIs a port serves: both, or one where the Connection API has a port of its own.
    enum class Served { Both, NodeApi, ConnectionApi };

    HttpResponse answer(const HttpRequest &request, Served served);
    HttpResponse route(const HttpRequest &request, Served served) const;
    QUrl baseUrl(const HttpRequest &request) const;

    NodeConfig nodeConfig;
    const SchemaValidator &validator;
    HttpServer server;
    std::unique_ptr<HttpServer> connectionServer;
    std::unique_ptr<NodeModel> resources;
    std::unique_ptr<NodeApi> nodeApi;
    ConnectionApi *connections = nullptr;
};
