#include "discovery/registrybrowser.h"

#include "discovery/mdnsserver.h"

#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/resolver.h"
#include "mdns/service.h"

#include <QHostAddress>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRegistry, "patchdeck.registry")

namespace {

const QByteArray queryServiceType = "_nmos-query._tcp.local.";

QString utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QString describe(const RegistryCandidate &registry)
{
    return QStringLiteral("%1 (%2)").arg(registry.name, registry.baseUrl.toString());
}

} // namespace

RegistryBrowser::RegistryBrowser(QMdnsEngine::AbstractServer *server, QRandomGenerator *random,
                                 QObject *parent)
    : QObject(parent), server(server), cache(std::make_unique<QMdnsEngine::Cache>()),
      chooser(random)
{
    qRegisterMetaType<RegistryCandidate>();
    if (!this->server)
        this->server = applicationMdnsServer();
    browser = std::make_unique<QMdnsEngine::Browser>(this->server, queryServiceType, cache.get());
    connect(browser.get(), &QMdnsEngine::Browser::serviceAdded, this,
            &RegistryBrowser::onServiceUpdated);
    connect(browser.get(), &QMdnsEngine::Browser::serviceUpdated, this,
            &RegistryBrowser::onServiceUpdated);
    connect(browser.get(), &QMdnsEngine::Browser::serviceRemoved, this,
            &RegistryBrowser::onServiceRemoved);
}

RegistryBrowser::~RegistryBrowser()
{
    // Resolvers use the server and cache, so none may outlive them.
    qDeleteAll(resolvers);
}

void RegistryBrowser::reportFailure(RegistryFailure failure, const QString &detail)
{
    if (!chosen)
        return;
    const QString name = chosen->name;
    if (!fixed)
        chooser.markFailed(name);
    QString why = QStringLiteral("Registry %1 failed: %2")
                      .arg(describe(*chosen), registryFailureText(failure));
    if (!detail.isEmpty())
        why += QStringLiteral(" (%1)").arg(detail);
    qCWarning(lcRegistry).noquote() << why;
    if (fixed) {
        chosen.reset();
        qCWarning(lcRegistry).noquote() << "No registry left: peer-to-peer discovery";
        setStatus(why + QStringLiteral("; no registry left, using peer-to-peer discovery"));
        emit fallBackToPeerToPeer();
        return;
    }
    chooseNext(why);
}

bool RegistryBrowser::useFixedRegistry(const QUrl &url, QString *errorText)
{
    if ((url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty() || !url.query().isEmpty() || !url.fragment().isEmpty()) {
        *errorText = QStringLiteral("A registry is an http or https address without a query, "
                                    "not \"%1\"")
                         .arg(url.toString());
        return false;
    }
    QUrl base = url;
    if (base.path().isEmpty() || base.path() == QLatin1String("/"))
        base.setPath(QStringLiteral("/x-nmos/query/v1.3"));
    else if (base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path().chopped(1));
    fixed = true;
    chosen = RegistryCandidate {base.toString(), base, 0};
    qCInfo(lcRegistry).noquote() << "Using the registry set by the operator" << base.toString();
    setStatus(QStringLiteral("Using registry %1").arg(base.toString()));
    emit registryChosen(*chosen);
    return true;
}

void RegistryBrowser::useDiscovery()
{
    if (!fixed)
        return;
    fixed = false;
    chosen.reset();
    chooser.clearFailures();
    chooseNext(QString());
}

void RegistryBrowser::onServiceUpdated(const QMdnsEngine::Service &service)
{
    const QString name = utf8(service.name());
    if (resolvers.contains(name))
        return;
    auto *resolver = new QMdnsEngine::Resolver(server, service.hostname(), cache.get());
    resolvers.insert(name, resolver);
    connect(resolver, &QMdnsEngine::Resolver::resolved, this,
            [this, service](const QHostAddress &address) { onResolved(service, address); });
}

void RegistryBrowser::onResolved(const QMdnsEngine::Service &service, const QHostAddress &address)
{
    const QString name = utf8(service.name());
    if (QMdnsEngine::Resolver *resolver = resolvers.take(name))
        resolver->deleteLater();

    QueryApiAnnouncement announcement {name, address.toString(), service.port(), {}};
    const QMap<QByteArray, QByteArray> attributes = service.attributes();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        announcement.txt.insert(utf8(it.key()), utf8(it.value()));

    const std::optional<RegistryCandidate> candidate = RegistryChooser::accept(announcement);
    if (!candidate) {
        qCInfo(lcRegistry).noquote() << "Query API not usable (needs v1.3, http or https, "
                                        "api_auth=false, integer pri):"
                                     << name;
        chooser.withdraw(name);
        return;
    }
    chooser.offer(*candidate);
    if (fixed)
        return;
    if (chosen && chosen->name == name)
        chosen = candidate;
    if (!chosen)
        chooseNext(QString());
}

void RegistryBrowser::onServiceRemoved(const QMdnsEngine::Service &service)
{
    const QString name = utf8(service.name());
    delete resolvers.take(name);
    chooser.withdraw(name);
    if (!fixed && chosen && chosen->name == name)
        chooseNext(QStringLiteral("Registry %1 withdrawn").arg(describe(*chosen)));
}

void RegistryBrowser::chooseNext(const QString &why)
{
    const bool hadOne = chosen.has_value();
    chosen = chooser.best();
    const QString prefix = why.isEmpty() ? QString() : why + QStringLiteral("; ");
    if (chosen) {
        qCInfo(lcRegistry).noquote() << "Using registry" << describe(*chosen);
        setStatus(prefix + QStringLiteral("using registry %1").arg(describe(*chosen)));
        emit registryChosen(*chosen);
    } else if (hadOne) {
        qCWarning(lcRegistry).noquote() << "No registry left: peer-to-peer discovery";
        setStatus(prefix + QStringLiteral("no registry left, using peer-to-peer discovery"));
        emit fallBackToPeerToPeer();
    }
}

void RegistryBrowser::setStatus(const QString &text)
{
    QString sentence = text;
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    if (status == sentence)
        return;
    status = sentence;
    emit statusTextChanged(status);
}
