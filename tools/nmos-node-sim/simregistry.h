#pragma once

#include "registryoptions.h"
#include "resourcekind.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <memory>

class RegistryService;
class SimNode;

namespace QMdnsEngine {
class Hostname;
class Provider;
class Server;
} // namespace QMdnsEngine

// A registry over the simulated nodes: their resources through an IS-04 v1.3 Query API with
// WebSocket subscriptions, announced as "_nmos-query._tcp" (IS-04 v1.3 "Discovery -
// Registered Operation"), optionally falling silent after a while. It serves from a thread of
// its own; the nodes' resources reach it as snapshots taken on theirs.
class SimRegistry : public QObject
{
    Q_OBJECT

public:
    SimRegistry(const RegistryOptions &options, const QHostAddress &listenAddress,
                QObject *parent = nullptr);
    ~SimRegistry() override;

    void addNode(SimNode *node);
    // Listens, and announces unless told not to; false with the reason when it cannot listen.
    bool start(bool announce, QString *errorText);
    // "http://host:port/x-nmos/query/v1.3"
    QString baseUrl() const;
    // From now on nothing is answered and every socket is dropped.
    void stopAnswering();

private:
    void post(const SimNode *node, ResourceKind kind) const;

    RegistryOptions options;
    QHostAddress listenAddress;
    QThread thread;
    RegistryService *service; // lives in thread, deleted as it ends
    quint16 port = 0;
    std::unique_ptr<QMdnsEngine::Server> mdnsServer;
    std::unique_ptr<QMdnsEngine::Hostname> hostname;
    std::unique_ptr<QMdnsEngine::Provider> provider;
};
