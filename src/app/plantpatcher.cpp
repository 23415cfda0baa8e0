#include "app/plantpatcher.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosreply.h"
#include "nmos/requesttarget.h"

#include <QHash>
#include <QJsonArray>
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
QJsonObject paramsOf(const PlantPatchPlan &plan, const QString &sdp)
{
    const bool connect = !plan.senderId.isEmpty();
    return {
        {QStringLiteral("activation"), immediateActivation()},
        {QStringLiteral("master_enable"), connect},
        {QStringLiteral("sender_id"), connect ? QJsonValue(plan.senderId) : QJsonValue()},
        {QStringLiteral("transport_file"),
         QJsonObject {{QStringLiteral("data"), connect ? QJsonValue(sdp) : QJsonValue()},
                      {QStringLiteral("type"),
                       connect ? QJsonValue(QStringLiteral("application/sdp")) : QJsonValue()}}}};
}

// ConnectionAPI.raml: a device without the bulk interface answers 404, or 405 or 501 for a
// POST it does not implement.
bool meansNoBulk(int status)
{
    return status == 404 || status == 405 || status == 501;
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
        failAll(tr("the sender's SDP was not read (%1)")
                    .arg(failureAt(QUrl(plan.manifestHref), failureOf(result))));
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
    params = paramsOf(plan, sdp);
    body = QJsonDocument(params).toJson(QJsonDocument::Compact);
    QHash<QUrl, Routes> devices;
    QVector<QUrl> order;
    for (const PlantPatchPlan::Route &route : qAsConst(plan.routes)) {
        if (!route.refusal.isEmpty()) {
            outcome.skipped.append(route.receiverLabel + QLatin1String(": ") + route.refusal);
            continue;
        }
        if (!devices.contains(route.connectionBase))
            order.append(route.connectionBase);
        devices[route.connectionBase].append(route);
    }
    pending = 1; // held until every request has left
    for (const QUrl &base : qAsConst(order))
        stageDevice(devices.value(base));
    routeDone();
}

void PlantPatcher::stageDevice(const Routes &routes)
{
    if (routes.size() == 1) {
        stageSingly(routes);
        return;
    }
    ++pending;
    NmosReply *reply = NmosReply::get(manager, routes.constFirst().connectionBase,
                                      NmosReply::documentLimit, this);
    connect(reply, &NmosReply::finished, this, [this, routes](const NmosReply::Result &result) {
        const bool bulk = succeeded(result)
            && QJsonDocument::fromJson(result.body).array().contains(QStringLiteral("bulk/"));
        if (bulk)
            stageBulk(routes);
        else
            stageSingly(routes);
        routeDone();
    });
}

void PlantPatcher::stageBulk(const Routes &routes)
{
    QJsonArray entries;
    for (const PlantPatchPlan::Route &route : routes)
        entries.append(QJsonObject {{QStringLiteral("id"), route.receiverId},
                                    {QStringLiteral("params"), params}});
    const QUrl url
        = routes.constFirst().connectionBase.resolved(QUrl(QStringLiteral("bulk/receivers")));
    ++pending;
    NmosReply *reply
        = NmosReply::post(manager, url, QJsonDocument(entries).toJson(QJsonDocument::Compact),
                          NmosReply::documentLimit, this);
    connect(reply, &NmosReply::finished, this,
            [this, routes, url](const NmosReply::Result &result) {
                if (meansNoBulk(result.httpStatus)) {
                    stageSingly(routes);
                } else if (!succeeded(result)) {
                    for (const PlantPatchPlan::Route &route : routes)
                        routeFailed(route, url, failureOf(result));
                } else {
                    // bulk-response-schema.json: one entry per receiver, with its own code.
                    QHash<QString, QJsonObject> answers;
                    for (const QJsonValue &value : QJsonDocument::fromJson(result.body).array())
                        answers.insert(value.toObject().value(QLatin1String("id")).toString(),
                                       value.toObject());
                    for (const PlantPatchPlan::Route &route : routes) {
                        const QJsonObject answer = answers.value(route.receiverId);
                        const int code = answer.value(QLatin1String("code")).toInt();
                        if (code / 100 == 2)
                            outcome.patched.append(route.receiverLabel);
                        else if (answer.isEmpty())
                            routeFailed(route, url, tr("not in the bulk answer"));
                        else
                            routeFailed(route, url,
                                        httpFailureText(code, QJsonDocument(answer).toJson()));
                    }
                }
                routeDone();
            });
}

void PlantPatcher::stageSingly(const Routes &routes)
{
    for (const PlantPatchPlan::Route &route : routes) {
        ++pending;
        NmosReply *reply
            = NmosReply::patch(manager, route.stagedUrl, body, NmosReply::documentLimit, this);
        connect(reply, &NmosReply::finished, this, [this, route](const NmosReply::Result &result) {
            if (succeeded(result))
                outcome.patched.append(route.receiverLabel);
            else
                routeFailed(route, route.stagedUrl, failureOf(result));
            routeDone();
        });
    }
}

void PlantPatcher::routeFailed(const PlantPatchPlan::Route &route, const QUrl &url,
                               const QString &cause)
{
    outcome.failed.append(route.receiverLabel + QLatin1String(": ") + failureAt(url, cause));
}

void PlantPatcher::routeDone()
{
    if (--pending == 0)
        emit finished(outcome);
}
