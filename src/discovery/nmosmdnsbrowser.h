/*
 * Reports what it finds only through signals, which identify a node by its service name. One
 * announcement gives nodeDiscovered and then, for each resolved address, a nodeSelfReady or
 * nodeError, so listeners must expect repeats.
 */
#pragma once

#include "mdns/service.h"

#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QHostAddress;

namespace QMdnsEngine {
class Browser;
class Cache;
class Server;
} // namespace QMdnsEngine

// Finds NMOS nodes announced as "_nmos-node._tcp.local.", resolves their hosts and fetches
// each node's self resource at every address, asynchronously.
class NMOSMdnsBrowser : public QObject
{
    Q_OBJECT

public:
    explicit NMOSMdnsBrowser(QObject *parent = nullptr);
    ~NMOSMdnsBrowser() override;

    void start();
    void stop();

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
    friend class tst_NMOSMdnsBrowser;

    void resolveAndFetch(const QMdnsEngine::Service &svc);
    void fetchSelf(const QUrl &url, const QMdnsEngine::Service &svc);
    static QString pickApiVersion(const QString &apiVer);
    static QUrl selfUrl(const QString &protocol, const QHostAddress &address, quint16 port,
                        const QString &version);

    // Declared in order of dependence: destruction runs backwards, so the browser goes before the
    // cache and server it uses.
    std::unique_ptr<QMdnsEngine::Server> server;
    std::unique_ptr<QMdnsEngine::Cache> cache;
    std::unique_ptr<QMdnsEngine::Browser> browser;
    QNetworkAccessManager networkManager;
    bool running = false;
};
