/*
 * Runs a query registry on a worker thread and feeds it from nodes that stay on the caller's
 * thread. The two sides share no resource data: addNode and each later change send a JSON snapshot
 * as a queued call. The port is known only once start has run, so baseUrl gives port 0 before
 * that. The mDNS announcement comes last, since it carries that port.
 */
#include "simregistry.h"

#include "nodemodel.h"
#include "registryservice.h"
#include "simlogging.h"
#include "simnode.h"

#include "mdns/hostname.h"
#include "mdns/provider.h"
#include "mdns/server.h"
#include "mdns/service.h"

#include <QJsonArray>
#include <QTimer>
#include <QUrl>

namespace {

const QString apiRoot = QStringLiteral("/x-nmos/query/v1.3");

QJsonArray resourcesOf(const SimNode *node, ResourceKind kind)
{
    const QUrl base(QStringLiteral("http://") + node->address());
    // Self is a single object, wrapped so that every kind travels as an array.
    if (kind == ResourceKind::Self)
        return QJsonArray {node->model().self(base)};
    return node->model().list(kind, base);
}

} // namespace

SimRegistry::SimRegistry(const RegistryOptions &options, const QHostAddress &listenAddress,
                         QObject *parent)
    : QObject(parent), options(options), listenAddress(listenAddress),
      service(new RegistryService(options))
{
    service->moveToThread(&thread);
    // The service has no parent, as moveToThread requires, so the thread's end is what deletes it.
    connect(&thread, &QThread::finished, service, &QObject::deleteLater);
    thread.setObjectName(QStringLiteral("registry"));
    thread.start();
}

// The announcement goes first, so that its goodbye leaves while the registry still answers.
SimRegistry::~SimRegistry()
{
    // Reverse order of creation: the provider holds pointers to the host name and server.
    provider.reset();
    hostname.reset();
    mdnsServer.reset();
    thread.quit();
    thread.wait();
}

void SimRegistry::addNode(SimNode *node)
{
    // One snapshot of every kind first; after that only the kind that changed is sent again.
    for (ResourceKind kind : registryKinds)
        post(node, kind);
    connect(node, &SimNode::resourceChanged, this,
            [this, node](ResourceKind kind) { post(node, kind); });
}

// Taken here, on the nodes' thread; the copy it sends is never changed again.
void SimRegistry::post(const SimNode *node, ResourceKind kind) const
{
    RegistryService *target = service;
    QMetaObject::invokeMethod(
        target,
        [target, node, kind, resources = resourcesOf(node, kind)] {
            target->update(node, kind, resources);
        },
        Qt::QueuedConnection);
}

bool SimRegistry::start(bool announce, QString *errorText)
{
    bool listening = false;
    QString error;
    // The call blocks because the lambda writes to this frame's locals. Made from the service's
    // own thread, it would deadlock.
    RegistryService *target = service;
    // The service's members are read on its own thread only.
    QMetaObject::invokeMethod(
        target,
        [&, target] {
            listening = target->listen(listenAddress, options.port, &error);
            port = target->port();
        },
        Qt::BlockingQueuedConnection);
    if (!listening) {
        *errorText = error;
        return false;
    }
    // 0 silences the registry at once, though it is still announced; 30 does so after 30000 ms; a
    // negative value never does.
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
    service.setName(QStringLiteral("nmos-node-sim registry %1").arg(port).toUtf8());
    service.setType("_nmos-query._tcp.local.");
    service.setPort(port);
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
    return QStringLiteral("http://%1:%2").arg(host).arg(port) + apiRoot;
}

void SimRegistry::stopAnswering()
{
    qCInfo(lcSim).noquote() << "Registry" << baseUrl() << "stops answering";
    RegistryService *target = service;
    QMetaObject::invokeMethod(
        target, [target] { target->stopAnswering(); }, Qt::QueuedConnection);
}
