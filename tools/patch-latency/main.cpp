// Prints the median time of a PATCH to a node on 127.0.0.1, interleaved with GETs on a kept
// connection as the patch workflows do: through the client (NmosClient::blockingPatch), and
// through the network access manager's own PATCH, which sends head and body as two writes
// without TCP_NODELAY. The ratios to a GET show whether a PATCH waits for a delayed ACK.
// Run it in a private network namespace: unshare -n sh -c 'ip link set lo up; patch-latency'

#include "httpserver.h"
#include "nmos/nmosclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

constexpr int rounds = 40;

double median(QVector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

double timed(const std::function<void()> &exchange)
{
    QElapsedTimer timer;
    timer.start();
    exchange();
    return double(timer.nsecsElapsed()) / 1e6;
}

void waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    delete reply;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    HttpServer node([](const HttpRequest &request) {
        return request.method == "PATCH" ? HttpResponse::json("{}")
                                         : HttpResponse::json(R"([{"id":"x"}])");
    });
    if (!node.listen(QHostAddress::LocalHost))
        qFatal("cannot listen: %s", qPrintable(node.errorString()));

    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(node.port());
    const QUrl list(origin + "/x-nmos/node/v1.3/receivers/");
    const QUrl staged(origin + "/x-nmos/connection/v1.1/single/receivers/r/staged");
    // About the size of a receiver patch with a small SDP.
    const QJsonObject body {{"transport_file", QJsonObject {{"data", QString(900, 'a')}}}};
    QNetworkRequest managerPatch(staged);
    managerPatch.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    QNetworkAccessManager manager;
    QVector<double> gets, clientPatches, managerPatches;
    for (int i = 0; i < rounds; ++i) {
        gets.append(timed([&] { NmosClient::blockingGet(&manager, list); }));
        clientPatches.append(timed([&] { NmosClient::blockingPatch(&manager, staged, body); }));
        NmosClient::blockingGet(&manager, list);
        managerPatches.append(timed([&] {
            waitFor(manager.sendCustomRequest(managerPatch, "PATCH",
                                              QJsonDocument(body).toJson(QJsonDocument::Compact)));
        }));
    }

    QTextStream out(stdout);
    const double get = median(gets);
    out << QStringLiteral("%1 rounds, medians\n").arg(rounds);
    out << QStringLiteral("GET on a kept connection        %1 ms\n").arg(get, 0, 'f', 2);
    out << QStringLiteral("PATCH through the client        %1 ms  (%2 x GET)\n")
               .arg(median(clientPatches), 0, 'f', 2)
               .arg(median(clientPatches) / get, 0, 'f', 1);
    out << QStringLiteral("PATCH through the manager alone %1 ms  (%2 x GET)\n")
               .arg(median(managerPatches), 0, 'f', 2)
               .arg(median(managerPatches) / get, 0, 'f', 1);
    return 0;
}
