/*
 * Answers HTTP requests from a table of programmed replies and keeps the requests for the test to
 * inspect. respond() and its variants store a list of responses under "METHOD path", and answer(),
 * which HttpServer calls as its handler, looks the list up under the same key.
 */
#include "support/fakenode.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QByteArray routeKey(const QByteArray &method, const QByteArray &path)
{
    return method + ' ' + path;
}
} // namespace

FakeNode::FakeNode(QObject *parent)
    : QObject(parent), server([this](const HttpRequest &request) { return answer(request); })
{
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("fake node cannot listen: %s", qPrintable(server.errorString()));
}

QString FakeNode::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(server.port());
}

QString FakeNode::url(const QByteArray &path) const
{
    return QStringLiteral("http://%1%2").arg(address(), QString::fromUtf8(path));
}

quint16 FakeNode::port() const
{
    return server.port();
}

void FakeNode::respond(const QByteArray &method, const QByteArray &path,
                       const HttpResponse &response)
{
    // Programming a key again replaces its list, including what is left of an earlier sequence.
    routes.insert(routeKey(method, path), {response});
}

void FakeNode::respondInTurn(const QByteArray &method, const QByteArray &path,
                             const QList<HttpResponse> &responses)
{
    // answer() takes the first element of the list, so there must be one.
    Q_ASSERT(!responses.isEmpty());
    routes.insert(routeKey(method, path), responses);
}

void FakeNode::respondJson(const QByteArray &method, const QByteArray &path, const QByteArray &json,
                           int status)
{
    respond(method, path, HttpResponse::json(json, status));
}

// The stored paths end in a slash and are matched exactly, so a request without it gets 404. A
// list absent from the document is served as [].
void FakeNode::serveNodeLists(const QJsonDocument &node)
{
    const QJsonObject lists = node.object();
    for (const char *name : {"devices", "senders", "flows", "receivers", "sources"}) {
        const QJsonDocument list(lists.value(QLatin1String(name)).toArray());
        respondJson("GET", QByteArray(nodeApiPath) + '/' + name + '/',
                    list.toJson(QJsonDocument::Compact));
    }
}

QList<QByteArray> FakeNode::requestLines() const
{
    QList<QByteArray> lines;
    for (const HttpRequest &request : received)
        lines.append(request.method + ' ' + request.target);
    return lines;
}

HttpResponse FakeNode::answer(const HttpRequest &request)
{
    // Recorded and signalled before the lookup, so a directly connected slot can still program the
    // answer to this very request.
    received.append(request);
    emit requestReceived(request);
    auto route = routes.find(routeKey(request.method, request.path()));
    HttpResponse response;
    if (route == routes.end())
        response = HttpResponse::json("{\"code\":404,\"error\":\"Not Found\",\"debug\":null}", 404);
    else if (route->size() > 1)
        response = route->takeFirst();
    else
        response = route->first();
    // Added to a copy, so the extra delay does not pile up in a stored response that is used
    // again.
    response.delayMs += extraDelayMs;
    return response;
}
