/*
 * Lets a client add nodes to a running simulator over HTTP. The server hands each request to
 * answer(), which refuses other paths, then other methods, and only then has the simulator make a
 * node. Call listen() before baseUrl(), which asks the server for its port.
 */
#include "simcontrol.h"

#include "apiresponse.h"
#include "simnode.h"
#include "simulator.h"

#include <QJsonObject>

SimControl::SimControl(Simulator &simulator, QObject *parent)
    : QObject(parent), simulator(simulator),
      server([this](const HttpRequest &request) { return answer(request); })
{
}

bool SimControl::listen(quint16 port, QString *errorText)
{
    if (server.listen(QHostAddress::LocalHost, port))
        return true;
    *errorText = QStringLiteral("Control: %1").arg(server.errorString());
    return false;
}

QString SimControl::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(server.port());
}

HttpResponse SimControl::answer(const HttpRequest &request)
{
    if (request.path() != "/nodes")
        return ApiResponse::error(404, QStringLiteral("Not found"));
    if (request.method != "POST")
        return ApiResponse::methodNotAllowed("POST");
    QString error;
    // Null means that no node was added; the simulator's reason then becomes the text of the 503.
    const SimNode *node = simulator.addNode(&error);
    if (!node)
        return ApiResponse::error(503, error);
    return ApiResponse::json(QJsonObject {{QStringLiteral("label"), node->config().label},
                                          {QStringLiteral("address"), node->address()}},
                             201);
}
