#pragma once

#include "mdns/service.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

class SelfFetch;

namespace QMdnsEngine {
class AbstractServer;
class Browser;
class Cache;
class Resolver;
} // namespace QMdnsEngine

// Finds NMOS nodes announced as "_nmos-node._tcp.local.", resolves their hosts and fetches
// each node's self resource, asynchronously. Each added or updated service is fetched at one
// address of its host (IPv4 before IPv6), the next one tried only when that fetch fails, so
// a node on several addresses is reported once. One resolver serves all services of a host
// and goes with the last of them. At most MaximumConcurrentFetches fetches wait for a prompt
// answer at a time; one that is slow (SelfFetch::SlowAfterMs) makes room for the next while
// it goes on, up to MaximumOpenFetches in all, and at most MaximumFetchesPerEndpoint run per
// host name and port. Endpoints take turns, so a node that does not answer holds back
// neither other nodes nor, beyond its timeout, its neighbours on its endpoint.
class NMOSMdnsBrowser : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaximumConcurrentFetches = 16;
    /// Each fetch holds one TCP connection: this keeps the descriptors well under 256
    /// however many announced addresses never answer.
    static constexpr int MaximumOpenFetches = 128;
    static constexpr int MaximumFetchesPerEndpoint = 2;

    /// Browses on the application's mDNS server.
    explicit NMOSMdnsBrowser(QObject *parent = nullptr);
    NMOSMdnsBrowser(QMdnsEngine::AbstractServer *server, QObject *parent = nullptr);
    ~NMOSMdnsBrowser() override;

    void start();
    void stop();

signals:
    void nodeDiscovered(QString serviceName, QString hostname, quint16 port,
                        QMap<QString, QString> txt);
    void nodeSelfReady(QString serviceName, QUrl url, QJsonDocument selfDoc);
    void nodeError(QString serviceName, QUrl url, QString errorString);
    void nodeRemoved(QString serviceName);

private slots:
    void onServiceAdded(QMdnsEngine::Service svc);
    void onServiceUpdated(QMdnsEngine::Service svc);
    void onServiceRemoved(QMdnsEngine::Service svc);

private:
    friend class tst_NMOSMdnsBrowser;

    // What one added or updated service still needs, by folded instance name.
    struct Node
    {
        QMdnsEngine::Service service;
        QByteArray host;
        QString protocol;
        QString version;
        QList<QHostAddress> tried;
        bool reported = false;
        // The endpoint whose line it waits in, empty when it does not wait.
        QByteArray waitingAt;
        QPointer<SelfFetch> fetch;
    };
    struct Host
    {
        QMdnsEngine::Resolver *resolver = nullptr;
        QList<QHostAddress> addresses;
        QSet<QByteArray> services;
    };

    void resolveAndFetch(const QMdnsEngine::Service &svc);
    void attach(const QByteArray &key, const QByteArray &hostname);
    void detach(const QByteArray &key);
    void onResolved(const QByteArray &host, const QHostAddress &address);
    void enqueue(const QByteArray &key);
    void startFetches();
    void startFetch(const QByteArray &key, Node &node);
    void onSlow();
    void onFetched(SelfFetch *fetch, const QByteArray &key, const QByteArray &endpoint,
                   const QString &serviceName);
    void offerTurn(const QByteArray &endpoint);
    static QByteArray endpointOf(const Node &node);
    static QString pickApiVersion(const QString &apiVer);
    static QUrl selfUrl(const QString &protocol, const QHostAddress &address, quint16 port,
                        const QString &version);

    QPointer<QMdnsEngine::AbstractServer> server;
    std::unique_ptr<QMdnsEngine::Cache> cache;
    std::unique_ptr<QMdnsEngine::Browser> browser;
    // Made at the first fetch: the first manager of a process loads the network bearer plugins,
    // which the window's start-up need not wait for.
    std::unique_ptr<QNetworkAccessManager> networkManager;
    bool running = false;
    QHash<QByteArray, Node> nodes;
    QHash<QByteArray, Host> hosts;
    // Services waiting to be fetched, in one line per endpoint; endpoints that may start one.
    QHash<QByteArray, QQueue<QByteArray>> waiting;
    QQueue<QByteArray> turns;
    QSet<QByteArray> hasTurn;
    QHash<QByteArray, int> runningAt;
    int promptFetches = 0; // not slow yet
    int openFetches = 0;
};
