/*
 * Runs a patch plan as a chain of asynchronous steps. start() fetches the SDP when there is a
 * sender, stageAll() groups the sendable routes by device and hands them to the stager, and
 * staged() sorts the results into the outcome. failAll() ends the chain early when no SDP can be
 * had. All of them fill the one outcome member, so an object serves a single start().
 */
#include "app/plantpatcher.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosreply.h"
#include "nmos/receiverstager.h"
#include "nmos/stagedparams.h"

#include <QTimer>

PlantPatcher::PlantPatcher(QNetworkAccessManager *manager, const PlantPatchPlan &plan,
                           QObject *parent)
    : QObject(parent), manager(manager), plan(plan), stager(new ReceiverStager(manager, this))
{
    // Registered by name so that the outcome can also travel through queued connections.
    qRegisterMetaType<PlantPatcher::Outcome>();
    connect(stager, &ReceiverStager::finished, this, &PlantPatcher::staged);
}

void PlantPatcher::start()
{
    if (plan.senderId.isEmpty()) {
        // Deferred because stageAll() emits finished() itself when no route is left to send, which
        // would otherwise happen inside start().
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
    connect(reply, &NmosReply::finished, this, [this, manifest](const NmosReply::Result &result) {
        const QString failure = replyFailureText(result, manifest);
        if (failure.isEmpty()) {
            stageAll(QString::fromUtf8(result.body));
            return;
        }
        failAll(tr("the sender's SDP was not read (%1)").arg(failure));
    });
}

void PlantPatcher::stageAll(const QString &sdp)
{
    const QJsonObject params = plan.senderId.isEmpty()
        ? StagedParams::disconnect(StagedParams::immediateActivation())
        : StagedParams::connect(plan.senderId, sdp, StagedParams::immediateActivation());
    QList<ReceiverStager::Device> devices;
    QHash<QUrl, int> deviceOf;
    for (const PlantPatchPlan::Route &route : qAsConst(plan.routes)) {
        if (!route.refusal.isEmpty()) {
            outcome.skipped.append(route.receiverLabel + QLatin1String(": ") + route.refusal);
            continue;
        }
        const auto known = deviceOf.constFind(route.connectionBase);
        if (known == deviceOf.constEnd()) {
            // The size before the append is the new device's index. Routes on bases A, B, A thus
            // give two devices, A with two entries and B with one.
            deviceOf.insert(route.connectionBase, devices.size());
            devices.append({route.connectionBase, {}});
        }
        devices[deviceOf.value(route.connectionBase)].entries.append({route.receiverId, params});
    }
    // With every route refused the stager is never started, so its finished signal cannot end the
    // run.
    if (devices.isEmpty()) {
        emit finished(outcome);
        return;
    }
    stager->start(devices);
}

void PlantPatcher::staged()
{
    for (const PlantPatchPlan::Route &route : qAsConst(plan.routes)) {
        if (!route.refusal.isEmpty())
            continue;
        // A receiver without an entry in failures() yields an empty text and counts as patched.
        // Refused routes are passed over here because stageAll() has already listed them as
        // skipped.
        const QString failure = stager->failures().value(route.receiverId);
        if (failure.isEmpty())
            outcome.patched.append(route.receiverLabel);
        else
            outcome.failed.append(route.receiverLabel + QLatin1String(": ") + failure);
    }
    emit finished(outcome);
}

// Stands in for both stageAll() and staged(), so it has to list the refused routes as well.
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
