/*
 * Answers the registry's HTTP requests and ties its parts together: node snapshots enter through
 * update, the store turns them into changes, and the subscriptions send those out. Requests pass
 * through answer, which deals with silence, foreign paths and endless lists itself and leaves the
 * rest to the QueryApi.
 */
#include "registryservice.h"

#include "apiresponse.h"

namespace {

const QString apiRoot = QStringLiteral("/x-nmos/query/v1.3");

} // namespace

// The members are its children, so that they move to its thread with it.
RegistryService::RegistryService(const RegistryOptions &options, QObject *parent)
    : QObject(parent), store(this), subscriptions(store, options.grainStorm, this),
      api(store, subscriptions, options.pageLimit),
      server([this](const HttpRequest &request) { return answer(request); }, this),
      endlessPages(options.endlessPages)
{
}

bool RegistryService::listen(const QHostAddress &listenAddress, quint16 port, QString *errorText)
{
    // Kept for answer, which needs it when a request has no Host header.
    address = listenAddress;
    if (!server.listen(listenAddress, port)) {
        *errorText = QStringLiteral("Registry: %1").arg(server.errorString());
        return false;
    }
    return subscriptions.listen(listenAddress, errorText);
}

quint16 RegistryService::port() const
{
    return server.port();
}

void RegistryService::update(const SimNode *node, ResourceKind kind, const QJsonArray &resources)
{
    store.update(node, kind, resources);
}

void RegistryService::stopAnswering()
{
    silent = true;
    subscriptions.stop();
}

HttpResponse RegistryService::answer(const HttpRequest &request)
{
    // Tested first, so that after stopAnswering not even a 404 goes out.
    if (silent) {
        HttpResponse response;
        response.delivery = HttpResponse::Delivery::NeverAnswer;
        return response;
    }
    const QString path = QString::fromUtf8(request.path());
    // The slash is part of the test, so "/x-nmos/query/v1.30" does not pass as v1.3.
    if (path != apiRoot && !path.startsWith(apiRoot + QLatin1Char('/')))
        return ApiResponse::error(404, QStringLiteral("Not found"));
    // Empty parts are dropped: "/nodes/" and "/nodes" both give one segment, and the bare root
    // gives none.
    const QStringList segments
        = path.mid(apiRoot.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (endlessPages && request.method == "GET" && segments.size() == 1
        && segments.first() != QLatin1String("subscriptions")) {
        // An opening bracket and 65535 spaces: 64 KiB that are valid JSON so far, but a list that
        // does not close.
        HttpResponse endless = HttpResponse::json("[" + QByteArray(64 * 1024 - 1, ' '));
        endless.delivery = HttpResponse::Delivery::EndlessChunked;
        return endless;
    }
    QString host = QString::fromLatin1(request.header("Host"));
    if (host.isEmpty()) {
        // An IPv6 address contains colons itself, so it needs brackets before the port is added.
        const QString name = address.protocol() == QAbstractSocket::IPv6Protocol
            ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
            : address.toString();
        host = QStringLiteral("%1:%2").arg(name).arg(port());
    }
    return api.handle(request, segments, host);
}
