#pragma once

#include "discovery/registrychooser.h"
#include "discovery/registryfailure.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QHostAddress;
class QRandomGenerator;

namespace QMdnsEngine {
class AbstractServer;
class Browser;
class Cache;
class Resolver;
class Service;
} // namespace QMdnsEngine

// Finds the plant's Query APIs announced as "_nmos-query._tcp.local.", keeps the one in use
// and fails over to the next when it fails. With none left the caller falls back to
// peer-to-peer discovery.
class RegistryBrowser : public QObject
{
    Q_OBJECT

public:
    // Without a server, the application's one is used.
    explicit RegistryBrowser(QMdnsEngine::AbstractServer *server = nullptr,
                             QRandomGenerator *random = nullptr, QObject *parent = nullptr);
    ~RegistryBrowser() override;

    std::optional<RegistryCandidate> current() const { return chosen; }
    QString statusText() const { return status; }

    // The registry in use failed in this way: the next one is chosen, or none is left.
    void reportFailure(RegistryFailure failure, const QString &detail = QString());

    // The operator's Query API instead of discovery: an http or https URL, its path the API's
    // root (without a path, /x-nmos/query/v1.3). It has no alternative to fail over to. False
    // with the reason when the URL is unusable, and nothing changes.
    bool useFixedRegistry(const QUrl &url, QString *errorText);
    // Back to the announced registries.
    void useDiscovery();
    bool usesFixedRegistry() const { return fixed; }

signals:
    void registryChosen(const RegistryCandidate &registry);
    void statusTextChanged(const QString &text);
    // No usable registry is left: peer-to-peer discovery takes over.
    void fallBackToPeerToPeer();

private:
    void onServiceUpdated(const QMdnsEngine::Service &service);
    void onServiceRemoved(const QMdnsEngine::Service &service);
    void onResolved(const QMdnsEngine::Service &service, const QHostAddress &address);
    void chooseNext(const QString &why);
    void setStatus(const QString &text);

    QMdnsEngine::AbstractServer *server;
    std::unique_ptr<QMdnsEngine::Cache> cache;
    std::unique_ptr<QMdnsEngine::Browser> browser;
    // One pending host look-up per announced instance, gone once it answers.
    QHash<QString, QMdnsEngine::Resolver *> resolvers;
    RegistryChooser chooser;
    std::optional<RegistryCandidate> chosen;
    bool fixed = false;
    QString status;
};
