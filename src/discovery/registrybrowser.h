#pragma once

#include "discovery/registrychooser.h"
#include "discovery/registryfailure.h"
#include "discovery/unicastdnsbrowser.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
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

struct RegistryBrowserTiming
{
    int firstRetryMs = 1000;
    int maxRetryMs = 30000;
    // Until the first unicast browse ends, or this long, no multicast registry is used.
    int unicastWaitMs = 3000;
    int rebrowseMs = 60000;
};

// Finds the plant's Query APIs announced as "_nmos-query._tcp": by unicast DNS-SD in the
// search domains, the default AMWA recommends, and by multicast DNS beside it. It keeps the
// one in use and, when it fails, tries its other addresses, then the next registry. With none
// left the caller falls back to peer-to-peer discovery, and the registries that failed are
// tried again after a back-off (1 s, doubling to 30 s) until one answers. A registry set by
// the operator is kept and retried the same way.
class RegistryBrowser : public QObject
{
    Q_OBJECT

public:
    using Timing = RegistryBrowserTiming;

    // Without a server, the application's one is used.
    explicit RegistryBrowser(QMdnsEngine::AbstractServer *server = nullptr,
                             const UnicastDnsBrowser::Setup &unicast
                             = UnicastDnsBrowser::systemSetup(),
                             const Timing &timing = Timing(), QRandomGenerator *random = nullptr,
                             QObject *parent = nullptr);
    ~RegistryBrowser() override;

    std::optional<RegistryCandidate> current() const { return chosen; }
    // One short sentence, the conclusion first; the whole text adds the details.
    QString statusText() const { return status; }
    QString statusDetail() const { return detail; }

    // The registry in use at its current URL failed in this way: its next address is tried,
    // then the next registry, or none is left.
    void reportFailure(RegistryFailure failure, const QString &detail = QString());
    // The registry in use answered: its back-off starts afresh.
    void reportAnswered();

    // The operator's Query API instead of discovery: an http or https URL, its path the API's
    // root (without a path, /x-nmos/query/v1.3). It has no alternative to fail over to. False
    // with the reason when the URL is unusable, and nothing changes.
    bool useFixedRegistry(const QUrl &url, QString *errorText);
    // Back to the announced registries.
    void useDiscovery();
    bool usesFixedRegistry() const { return fixed.has_value(); }

signals:
    void registryChosen(const RegistryCandidate &registry);
    void statusChanged(const QString &text, const QString &detail);
    // No usable registry is left: peer-to-peer discovery takes over.
    void fallBackToPeerToPeer();

private:
    struct Announced
    {
        QMdnsEngine::Resolver *resolver = nullptr;
        QStringList addresses;
        quint16 port = 0;
        QMap<QString, QString> txt;
    };

    void onServiceUpdated(const QMdnsEngine::Service &service);
    void onServiceRemoved(const QMdnsEngine::Service &service);
    void onResolved(const QString &name, const QHostAddress &address);
    void onUnicastPass(const QList<QueryApiAnnouncement> &found, bool answered);
    void offer(const QueryApiAnnouncement &announcement);
    void withdraw(const QString &name, const QString &why);
    void unicastSettled();
    // why: what happened to the registry in use before, a clause such as "registry http://…
    // refused the connection"; whyDetail: the network layer's words for it.
    void chooseNext(const QString &why = QString(), const QString &whyDetail = QString());
    void retry();
    int nextRetryMs(const QString &name);
    // extra: the network layer's words, the next try; only the whole text has them.
    void setStatus(const QString &text, const QString &extra = QString());

    QMdnsEngine::AbstractServer *server;
    Timing timing;
    std::unique_ptr<QMdnsEngine::Cache> cache;
    std::unique_ptr<QMdnsEngine::Browser> browser;
    // The multicast announcements by instance name, each with its host look-up.
    QHash<QString, Announced> announced;
    UnicastDnsBrowser unicast;
    QSet<QString> unicastNames;
    bool unicastDone = false;
    QTimer unicastWait;
    QTimer rebrowse;
    RegistryChooser chooser;
    std::optional<RegistryCandidate> chosen;
    std::optional<RegistryCandidate> fixed;
    // The addresses of the registry in use that failed since it was chosen.
    QList<QUrl> triedUrls;
    // The next retry's delay of each registry that failed and has not answered since.
    QHash<QString, int> retryMs;
    QTimer retryTimer;
    QString status;
    QString detail;
};
