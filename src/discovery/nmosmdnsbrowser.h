#pragma once

#include "mdns/service.h"
#include "mdns/timer.h"
#include "nmos/nmosreply.h"

#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>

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
// answer at a time; one that is slow (SlowAfterMs) makes room for the next while
// it goes on, up to MaximumOpenFetches in all, and at most MaximumFetchesPerEndpoint run per
// host name and port. Endpoints take turns within the services of one announcing source
// address, and the sources take turns, so that neither a node that does not answer nor a
// device announcing thousands of dead addresses holds back the other nodes. An address and
// port where nothing accepted a connection is not tried again for UnreachableHoldMs; the
// services waiting for it are fetched once that time is over.
class NMOSMdnsBrowser : public QObject
{
    Q_OBJECT

public:
    static constexpr int MaximumConcurrentFetches = 16;
    /// Each fetch holds one TCP connection: this keeps the descriptors well under 256
    /// however many announced addresses never answer.
    static constexpr int MaximumOpenFetches = 128;
    static constexpr int MaximumFetchesPerEndpoint = 2;
    static constexpr int UnreachableHoldMs = 60000;
    /// Addresses remembered as unreachable; beyond this the oldest are forgotten.
    static constexpr int MaximumUnreachable = 4096;
    /// Covers one lost connection attempt: TCP sends its first retry after one second
    /// (RFC 6298 section 2).
    static constexpr int ConnectTimeoutMs = 2000;
    /// A node on the local network answers its self resource within milliseconds.
    static constexpr int SlowAfterMs = 250;

    /// Browses on the application's mDNS server.
    explicit NMOSMdnsBrowser(QObject *parent = nullptr);
    NMOSMdnsBrowser(QMdnsEngine::AbstractServer *server, QObject *parent = nullptr);
    ~NMOSMdnsBrowser() override;

    void start();
    void stop();

    // The highest Node API version in a node's "api_ver" TXT value that this client speaks;
    // v1.0 when the node has no such record or it lists nothing (IS-04 "Discovery: DNS-SD"),
    // empty when it offers none spoken here.
    static QString pickApiVersion(const QString &apiVer, bool present = true);
    // The node's /self URL at one of its resolved addresses.
    static QUrl selfUrl(const QString &protocol, const QHostAddress &address, quint16 port,
                        const QString &version);

signals:
    // Also sent again when the host, port or TXT attributes of a known node change.
    void nodeDiscovered(QString serviceName, QString hostname, quint16 port,
                        QMap<QString, QString> txt);
    // selfDoc is null when the reply was not valid JSON.
    void nodeSelfReady(QString serviceName, QUrl url, QJsonDocument selfDoc);
    void nodeError(QString serviceName, QUrl url, QString errorString);
    void nodeRemoved(QString serviceName);

private slots:
    void onServiceAdded(QMdnsEngine::Service svc);
    void onServiceUpdated(QMdnsEngine::Service svc);
    void onServiceRemoved(QMdnsEngine::Service svc);

private:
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
        // The unreachable address it waits for, empty when it does not.
        QByteArray heldFor;
        QPointer<NmosReply> fetch;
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
    void onFetched(NmosReply *fetch, const NmosReply::Result &result, const QUrl &url,
                   const QByteArray &key, const QByteArray &endpoint, const QString &serviceName);
    void offerTurn(const QByteArray &endpoint);
    void markUnreachable(const QByteArray &address);
    void forgetUnreachable();
    void releaseUnreachable(const QByteArray &address);
    static QByteArray endpointOf(const Node &node);
    static QByteArray addressKey(const QHostAddress &address, quint16 port);

    QPointer<QMdnsEngine::AbstractServer> server;
    std::unique_ptr<QMdnsEngine::Cache> cache;
    std::unique_ptr<QMdnsEngine::Browser> browser;
    bool running = false;
    QHash<QByteArray, Node> nodes;
    QHash<QByteArray, Host> hosts;
    // Services waiting to be fetched, in one line per endpoint, and the source each line
    // belongs to. Endpoints that may start one, in one line per source; sources with such
    // endpoints, in the order they are served.
    QHash<QByteArray, QQueue<QByteArray>> waiting;
    QHash<QByteArray, QHostAddress> sourceOf;
    QHash<QHostAddress, QQueue<QByteArray>> turns;
    QQueue<QHostAddress> sources;
    QSet<QByteArray> hasTurn;
    QHash<QByteArray, int> runningAt;
    // Unreachable addresses and ports, until when, in the order they were found; the
    // services held for each.
    QHash<QByteArray, qint64> unreachableUntil;
    QQueue<QByteArray> unreachableOrder;
    QHash<QByteArray, QSet<QByteArray>> held;
    QMdnsEngine::Timer unreachableTimer;
    int promptFetches = 0; // not slow yet
    int openFetches = 0;
};
