#include "simregistry.h"

#include "apiresponse.h"
#include "simlogging.h"

#include "mdns/hostname.h"
#include "mdns/provider.h"
#include "mdns/server.h"
#include "mdns/service.h"

#include <QTimer>

namespace {

const QString apiRoot = QStringLiteral("/x-nmos/query/v1.3");

} // namespace

SimRegistry::SimRegistry(const RegistryOptions &options, const QHostAddress &listenAddress,
                         QObject *parent)
    : QObject(parent), options(options), listenAddress(listenAddress), subscriptions(store),
      api(store, subscriptions, options.pageLimit),
      server([this](const HttpRequest &request) { return answer(request); })
{
}

// The announcement goes first, so that its goodbye leaves while the registry still answers.
SimRegistry::~SimRegistry()
{
    provider.reset();
    hostname.reset();
    mdnsServer.reset();
}

void SimRegistry::addNode(SimNode *node)
{
    store.addNode(node);
}

bool SimRegistry::start(bool announce, QString *errorText)
{
    if (!server.listen(listenAddress, options.port)) {
        *errorText = QStringLiteral("Registry: %1").arg(server.errorString());
        return false;
    }
    if (!subscriptions.listen(listenAddress, errorText))
        return false;
    if (options.stopAfterSeconds == 0)
        stopAnswering();
    else if (options.stopAfterSeconds > 0)
        QTimer::singleShot(options.stopAfterSeconds * 1000, this, &SimRegistry::stopAnswering);
    if (!announce)
        return true;

    mdnsServer = std::make_unique<QMdnsEngine::Server>();
    hostname = std::make_unique<QMdnsEngine::Hostname>(mdnsServer.get());
    provider = std::make_unique<QMdnsEngine::Provider>(mdnsServer.get(), hostname.get());
    QMdnsEngine::Service service;
    service.setName(QStringLiteral("nmos-node-sim registry %1").arg(server.port()).toUtf8());
    service.setType("_nmos-query._tcp.local.");
    service.setPort(server.port());
    service.addAttribute("api_proto", "http");
    service.addAttribute("api_ver", "v1.3");
    service.addAttribute("api_auth", "false");
    service.addAttribute("pri", QByteArray::number(options.priority));
    provider->update(service);
    return true;
}

QString SimRegistry::baseUrl() const
{
    const QString host = listenAddress.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + listenAddress.toString() + QLatin1Char(']')
        : listenAddress.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(server.port()) + apiRoot;
}

void SimRegistry::stopAnswering()
{
    qCInfo(lcSim).noquote() << "Registry" << baseUrl() << "stops answering";
    silent = true;
    subscriptions.stop();
}

HttpResponse SimRegistry::answer(const HttpRequest &request)
{
    if (silent) {
        HttpResponse response;
        response.delivery = HttpResponse::Delivery::NeverAnswer;
        return response;
    }
    const QString path = QString::fromUtf8(request.path());
    if (path != apiRoot && !path.startsWith(apiRoot + QLatin1Char('/')))
        return ApiResponse::error(404, QStringLiteral("Not found"));
    const QStringList segments
        = path.mid(apiRoot.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString host = QString::fromLatin1(request.header("Host"));
    return api.handle(request, segments,
                      host.isEmpty() ? baseUrl().section(QLatin1Char('/'), 2, 2) : host);
}
