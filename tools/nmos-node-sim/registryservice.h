#pragma once

#include "httpserver.h"
#include "queryapi.h"
#include "querysubscriptions.h"
#include "registryoptions.h"
#include "registrystore.h"

#include <QHostAddress>
#include <QObject>

// What the simulated registry serves: the store, its Query API and its WebSocket
// subscriptions, on a thread of their own (SimRegistry's), so that the event loop they
// run in does not poll the thousands of node sockets at every turn.
class RegistryService : public QObject
{
    Q_OBJECT

public:
    explicit RegistryService(const RegistryOptions &options, QObject *parent = nullptr);

    // False with the reason when either server cannot listen.
    bool listen(const QHostAddress &address, quint16 port, QString *errorText);
    quint16 port() const;
    // A snapshot of one node's resources of one kind (RegistryStore::update).
    void update(const SimNode *node, ResourceKind kind, const QJsonArray &resources);
    // From now on nothing is answered and every socket is dropped.
    void stopAnswering();

private:
    HttpResponse answer(const HttpRequest &request);

    RegistryStore store;
    QuerySubscriptions subscriptions;
    QueryApi api;
    HttpServer server;
    QHostAddress address;
    bool silent = false;
    bool endlessPages = false;
};
