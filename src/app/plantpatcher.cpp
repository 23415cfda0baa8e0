#include "app/plantpatcher.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosreply.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

QJsonObject immediateActivation()
{
    return {{QStringLiteral("mode"), QStringLiteral("activate_immediate")},
            {QStringLiteral("requested_time"), QJsonValue::Null}};
}

// Staged and activated in one request. A disconnect names no sender: the IS-05 controller
// rules ask for "sender_id": null whenever the transport file is changed without a sender.
QByteArray bodyOf(const PlantPatchPlan &plan, const QString &sdp)
{
    const bool connect = !plan.senderId.isEmpty();
    const QJsonObject body {
        {QStringLiteral("activation"), immediateActivation()},
        {QStringLiteral("master_enable"), connect},
        {QStringLiteral("sender_id"), connect ? QJsonValue(plan.senderId) : QJsonValue()},
        {QStringLiteral("transport_file"),
         QJsonObject {{QStringLiteral("data"), connect ? QJsonValue(sdp) : QJsonValue()},
                      {QStringLiteral("type"),
                       connect ? QJsonValue(QStringLiteral("application/sdp")) : QJsonValue()}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString failureOf(const NmosReply::Result &result)
{
    if (result.httpStatus >= 300)
        return httpFailureText(result.httpStatus, result.body);
    if (!result.ok())
        return result.errorText;
    return QStringLiteral("HTTP status %1").arg(result.httpStatus);
}

bool succeeded(const NmosReply::Result &result)
{
    return result.ok() && result.httpStatus >= 200 && result.httpStatus < 300;
}

} // namespace

PlantPatcher::PlantPatcher(QNetworkAccessManager *manager, const PlantPatchPlan &plan,
                           QObject *parent)
    : QObject(parent), manager(manager), plan(plan)
{
    qRegisterMetaType<PlantPatcher::Outcome>();
}

void PlantPatcher::start()
{
    if (plan.senderId.isEmpty()) {
        QTimer::singleShot(0, this, [this] { stageAll({}); });
        return;
    }
    const QUrl manifest(plan.manifestHref, QUrl::StrictMode);
    const QString scheme = manifest.scheme();
    if (!manifest.isValid()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        QTimer::singleShot(0, this,
                           [this] { failAll(tr("the sender's SDP has no http or https URL")); });
        return;
    }
    NmosReply *reply = NmosReply::get(manager, manifest, NmosReply::sdpLimit, this);
    connect(reply, &NmosReply::finished, this, [this](const NmosReply::Result &result) {
        if (succeeded(result)) {
            stageAll(QString::fromUtf8(result.body));
            return;
        }
        failAll(tr("the sender's SDP was not read (%1 at %2)")
                    .arg(failureOf(result), plan.manifestHref));
    });
}

void PlantPatcher::failAll(const QString &cause)
{
    for (const PlantPatchPlan::Route &route : qAsConst(plan.routes)) {
        if (route.refusal.isEmpty())
            outcome.failed.append(route.receiverLabel + QLatin1String(": ") + cause);
        else
            outcome.skipped.append(route.receiverLabel + QLatin1String(": ") + route.refusal);
    }
    emit finished(outcome);
}

void PlantPatcher::stageAll(const QString &sdp)
{
    const QByteArray body = bodyOf(plan, sdp);
    pending = 1; // held until every request has left
    for (const PlantPatchPlan::Route &route : qAsConst(plan.routes)) {
        if (!route.refusal.isEmpty()) {
            outcome.skipped.append(route.receiverLabel + QLatin1String(": ") + route.refusal);
            continue;
        }
        ++pending;
        NmosReply *reply
            = NmosReply::patch(manager, route.stagedUrl, body, NmosReply::documentLimit, this);
        const QString label = route.receiverLabel;
        const bool https = route.stagedUrl.scheme() == QLatin1String("https");
        const QString hostPort = QStringLiteral("%1:%2")
                                     .arg(route.stagedUrl.host())
                                     .arg(route.stagedUrl.port(https ? 443 : 80));
        connect(reply, &NmosReply::finished, this,
                [this, label, hostPort](const NmosReply::Result &result) {
                    if (succeeded(result))
                        outcome.patched.append(label);
                    else
                        outcome.failed.append(
                            QStringLiteral("%1: %2 (%3)").arg(label, failureOf(result), hostPort));
                    routeDone();
                });
    }
    routeDone();
}

void PlantPatcher::routeDone()
{
    if (--pending == 0)
        emit finished(outcome);
}
