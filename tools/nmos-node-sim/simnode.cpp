/*
 * Runs one simulated node behind one or two HTTP servers. start() opens the ports first and then
 * builds the resources and the two API handlers from them. A request goes to answer(), which
 * applies the configured fault and, where the node is to work, calls route() to follow the path
 * down to NodeApi or ConnectionApi. All replies leave through the end of answer(), where they pick
 * up the delay and the CORS headers and are reported by requestAnswered.
 */
#include "simnode.h"

#include "apiresponse.h"
#include "connectionapi.h"
#include "nodeapi.h"
#include "nodemodel.h"
#include "simlogging.h"

#include <QJsonArray>

Q_LOGGING_CATEGORY(lcSim, "patchdeck.sim")

namespace {

// baseUrl() passes over a longer Host header and uses the node's own address instead.
constexpr int maxHostHeaderBytes = 255;

bool isRead(const HttpRequest &request)
{
    return request.method == "GET" || request.method == "HEAD";
}

HttpResponse listing(const HttpRequest &request, const QJsonArray &paths)
{
    if (!isRead(request))
        return ApiResponse::methodNotAllowed("GET, HEAD, OPTIONS");
    return ApiResponse::json(paths);
}

// The NMOS APIs are used from web pages of other origins.
void addCorsHeaders(HttpResponse &response)
{
    response.addHeader("Access-Control-Allow-Origin", "*");
    response.addHeader("Access-Control-Allow-Methods",
                       "GET, PUT, POST, PATCH, HEAD, OPTIONS, DELETE");
    response.addHeader("Access-Control-Allow-Headers", "Content-Type, Accept");
    // In seconds: for an hour a browser may reuse the answer to its preflight request.
    response.addHeader("Access-Control-Max-Age", "3600");
}

} // namespace

SimNode::SimNode(const NodeConfig &config, const SchemaValidator &validator, QObject *parent)
    : QObject(parent), nodeConfig(config), validator(validator),
      server([this](const HttpRequest &request) {
          // Decided at each request and not once here, because connectionServer is still null
          // during construction; start() may create it, and from then on this port serves the Node
          // API alone.
          return answer(request, connectionServer ? Served::NodeApi : Served::Both);
      })
{
}

// Defined here, where the types that the unique_ptr members delete are complete.
SimNode::~SimNode() = default;

bool SimNode::start(QString *errorText)
{
    if (!server.listen(nodeConfig.listenAddress, nodeConfig.port)) {
        *errorText = QStringLiteral("Cannot listen on %1 port %2: %3")
                         .arg(nodeConfig.listenAddress.toString())
                         .arg(nodeConfig.port)
                         .arg(server.errorString());
        return false;
    }
    // A negative port means that the Connection API shares the node's own. Zero counts as a port
    // of its own too.
    if (nodeConfig.shape.connectionPort >= 0) {
        connectionServer = std::make_unique<HttpServer>(
            [this](const HttpRequest &request) { return answer(request, Served::ConnectionApi); });
        const auto port = static_cast<quint16>(nodeConfig.shape.connectionPort);
        if (!connectionServer->listen(nodeConfig.listenAddress, port)) {
            *errorText = QStringLiteral("Cannot listen on %1 port %2: %3")
                             .arg(nodeConfig.listenAddress.toString())
                             .arg(port)
                             .arg(connectionServer->errorString());
            return false;
        }
    }
    // Comes after listening because the model takes the ports actually in use. Both API handlers
    // keep working on this one model, so it has to exist before them.
    resources = std::make_unique<NodeModel>(nodeConfig, server.port(), connectionPort());
    nodeApi = std::make_unique<NodeApi>(*resources);
    // Deleted by this node as its QObject parent, hence the plain pointer.
    connections = new ConnectionApi(*resources, validator, nodeConfig.connection, this);
    connect(connections, &ConnectionApi::resourceChanged, this, &SimNode::resourceChanged);
    return true;
}

quint16 SimNode::port() const
{
    return server.port();
}

quint16 SimNode::connectionPort() const
{
    return connectionServer ? connectionServer->port() : server.port();
}

QString SimNode::address() const
{
    QHostAddress host = nodeConfig.listenAddress;
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4)
        host = QHostAddress::LocalHost;
    else if (host == QHostAddress::AnyIPv6)
        host = QHostAddress::LocalHostIPv6;
    // The brackets keep the colons of an IPv6 address apart from the one before the port, as in
    // "[::1]:8080".
    const QString text = host.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
        : host.toString();
    return text + QLatin1Char(':') + QString::number(port());
}

QUrl SimNode::baseUrl(const HttpRequest &request) const
{
    // Links in the documents lead back the way the client came; that address reaches this
    // node even when it listens on every interface.
    const QByteArray host = request.header("Host");
    if (!host.isEmpty() && host.size() <= maxHostHeaderBytes) {
        QUrl url(QStringLiteral("http://") + QString::fromLatin1(host), QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty() && url.path().isEmpty()
            && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment()) {
            if (url.port() < 0)
                url.setPort(port());
            return url;
        }
    }
    return QUrl(QStringLiteral("http://") + address());
}

HttpResponse SimNode::answer(const HttpRequest &request, Served served)
{
    HttpResponse response;
    // The modes that replace the reply never reach route(), so under them a PATCH changes nothing.
    // Trickle does the request's work as usual and alters only how the reply is delivered.
    switch (nodeConfig.fault) {
    case FaultMode::NotFound:
        response = ApiResponse::error(404, QStringLiteral("Not found"),
                                      QStringLiteral("simulated fault"));
        break;
    case FaultMode::ServerError:
        response = ApiResponse::error(500, QStringLiteral("Internal server error"),
                                      QStringLiteral("simulated fault"));
        break;
    case FaultMode::NeverAnswer:
        response.delivery = HttpResponse::Delivery::NeverAnswer;
        break;
    case FaultMode::NotJson:
        response = HttpResponse::text("<html><body><h1>It works!</h1></body></html>\n", 200,
                                      "text/html");
        break;
    case FaultMode::Trickle:
        response = route(request, served);
        response.delivery = HttpResponse::Delivery::Trickle;
        response.trickleIntervalMs = nodeConfig.trickleIntervalMs;
        break;
    case FaultMode::None:
        response = route(request, served);
        break;
    }
    response.delayMs = nodeConfig.delayMs;
    addCorsHeaders(response);
    qCDebug(lcSim).noquote() << nodeConfig.label << request.method << request.target << "->"
                             << response.status;
    // Emitted before the server has the reply, so the delay is still to come. A request under
    // NeverAnswer is reported as well.
    emit requestAnswered(request.method, request.target, response.status);
    return response;
}

HttpResponse SimNode::route(const HttpRequest &request, Served served) const
{
    // Answered before the path is looked at, so that a browser's preflight succeeds on every path;
    // answer() adds the headers it asks for.
    if (request.method == "OPTIONS")
        return HttpResponse::text({}, 200);
    const QByteArray path = request.path();
    if (nodeConfig.connection.slashRedirects && isRead(request) && !path.endsWith('/')) {
        HttpResponse moved = HttpResponse::text({}, 301);
        // What follows the path in the target, with its "?": "/x-nmos/node?a=1" is sent on to
        // "/x-nmos/node/?a=1". Writes without the slash are not redirected but handled below.
        const QByteArray query = request.target.mid(path.size());
        moved.addHeader("Location", baseUrl(request).toString().toUtf8() + path + '/' + query);
        return moved;
    }

    // Empty parts are dropped, so "/x-nmos/node" and "/x-nmos/node/" are the same from here on.
    const QStringList segments
        = QString::fromUtf8(request.path()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return listing(request, {QStringLiteral("x-nmos/")});
    if (segments.first() != QLatin1String("x-nmos"))
        return ApiResponse::error(404, QStringLiteral("Not found"));
    // Two things can hide the Node API, the port and the configuration; the Connection API depends
    // on the port alone.
    const bool servesNode = served != Served::ConnectionApi && nodeConfig.nodeApi;
    const bool servesConnection = served != Served::NodeApi;
    if (segments.size() == 1) {
        QJsonArray apis;
        if (servesNode)
            apis.append(QStringLiteral("node/"));
        if (servesConnection)
            apis.append(QStringLiteral("connection/"));
        return listing(request, apis);
    }

    const bool node = segments.at(1) == QLatin1String("node");
    // An API that this port does not serve gets the same 404 as an unknown name, in keeping with
    // the listing above.
    if ((node && !servesNode)
        || (!node && (segments.at(1) != QLatin1String("connection") || !servesConnection)))
        return ApiResponse::error(404, QStringLiteral("Not found"));
    // The Connection API has a single version; as a list it goes through the same listing and
    // check as the Node API's.
    const QStringList versions
        = node ? nodeConfig.shape.nodeApiVersions : QStringList {nodeConfig.connection.version};
    if (segments.size() == 2) {
        QJsonArray listed;
        for (const QString &version : versions)
            listed.append(version + QLatin1Char('/'));
        return listing(request, listed);
    }
    if (!versions.contains(segments.at(2)))
        return ApiResponse::error(
            404, QStringLiteral("API version not served"),
            QStringLiteral("This node serves %1").arg(versions.join(QStringLiteral(", "))));
    // "x-nmos", the API and the version are used up: "/x-nmos/node/v1.3/self" leaves "self". The
    // version goes along because the Node API may be served in several.
    if (node)
        return nodeApi->handle(request, segments.mid(3), baseUrl(request), segments.at(2));
    return connections->handle(request, segments.mid(3));
}
