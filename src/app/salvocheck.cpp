/*
 * Holds a salvo against a plant snapshot without sending anything. SalvoCheck::of first settles
 * the routes that fail on their own (a repeated receiver, an unknown receiver or sender), then
 * groups the rest by sender, asks PlantPatchPlan about each group and writes the answers back by
 * index. The result keeps the salvo's routes in their order, failed ones included, so failureCount
 * and failureLines can be set against the whole salvo.
 */
#include "app/salvocheck.h"

#include "app/plantpatchplan.h"
#include "nmos/connectionbase.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool isHttp(const QUrl &url)
{
    return url.isValid()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// The sender's manifest_href; a sender that lists none has its SDP at its device's
// Connection API (IS-05 /single/senders/{id}/transportfile).
QUrl sdpUrlOf(const PlantSnapshot &plant, const PlantSender &sender)
{
    const QUrl manifest(sender.manifestHref, QUrl::StrictMode);
    if (isHttp(manifest))
        return manifest;
    // From here on an empty URL means that no place to read the SDP was found; SalvoCheck::of
    // turns that into the route's failure.
    const auto device = plant.devices().constFind(sender.deviceId);
    const PlantNode *node = plant.nodeOfDevice(sender.deviceId);
    if (device == plant.devices().constEnd() || !node
        || device->control.kind == ConnectionControl::Kind::NotControllable)
        return {};
    QString error;
    const QUrl base = ConnectionBase::of(device->control.href.toString(), node->address, &error);
    if (base.isEmpty())
        return {};
    return ConnectionBase::endpointUrl(base, QLatin1String("senders"), sender.id,
                                       QLatin1String("transportfile"));
}

} // namespace

SalvoCheck SalvoCheck::of(const PlantSnapshot &plant, const Salvo &salvo)
{
    SalvoCheck check;
    check.routes.reserve(salvo.routes.size());
    QSet<QString> seen;
    // The routes left to plan, by the sender they take (empty: off), each sender planned
    // once for all its receivers; and each sender's SDP URL, found once.
    QHash<QString, QVector<int>> toPlan;
    QStringList senderOrder;
    QHash<QString, QUrl> sdpUrls;
    for (const SalvoRoute &salvoRoute : salvo.routes) {
        Route route {salvoRoute, {}, {}, {}, {}};
        // A receiver takes one sender: a second route of it is never sent.
        if (seen.contains(salvoRoute.receiverId)) {
            route.failure = tr("the receiver is routed twice");
            check.routes.append(route);
            continue;
        }
        // Marked before the lookup, so a later route of the same receiver is reported as a repeat
        // even when the first one fails.
        seen.insert(salvoRoute.receiverId);
        const auto receiver = plant.receivers().constFind(salvoRoute.receiverId);
        if (receiver == plant.receivers().constEnd()) {
            route.failure = tr("the receiver is not known");
            check.routes.append(route);
            continue;
        }
        if (const PlantNode *node = plant.nodeOfDevice(receiver->deviceId))
            route.nodeLabel = node->label;
        if (!salvoRoute.isOff()) {
            const auto sender = plant.senders().constFind(salvoRoute.senderId);
            if (sender == plant.senders().constEnd()) {
                route.failure = tr("the sender is not known");
                check.routes.append(route);
                continue;
            }
            // An empty URL is kept too, so a sender without one is not looked up again.
            auto sdpUrl = sdpUrls.constFind(sender->id);
            if (sdpUrl == sdpUrls.constEnd())
                sdpUrl = sdpUrls.insert(sender->id, sdpUrlOf(plant, *sender));
            route.sdpUrl = *sdpUrl;
        }
        QVector<int> &planned = toPlan[salvoRoute.senderId];
        if (planned.isEmpty())
            senderOrder.append(salvoRoute.senderId);
        // The size before the append is the index this route is about to get. With R1←S1, R2←S2,
        // R3←S1 the groups are S1: [0, 2] and S2: [1], so the second answer of S1's plan goes to
        // check.routes[2].
        planned.append(check.routes.size());
        check.routes.append(route);
    }
    for (const QString &senderId : qAsConst(senderOrder)) {
        const QVector<int> &indexes = toPlan.value(senderId);
        QStringList receiverIds;
        receiverIds.reserve(indexes.size());
        for (const int index : indexes)
            receiverIds.append(check.routes.at(index).route.receiverId);
        // The rules of the plant window's Connect and Disconnect.
        const PlantPatchPlan plan = senderId.isEmpty()
            ? PlantPatchPlan::disconnect(plant, receiverIds)
            : PlantPatchPlan::connect(plant, {senderId}, receiverIds);
        // Every receiver is known, so the plan has a route for each, in the order asked.
        Q_ASSERT(plan.routes.size() == indexes.size());
        for (int k = 0; k < indexes.size() && k < plan.routes.size(); ++k) {
            const PlantPatchPlan::Route &planned = plan.routes.at(k);
            Route &route = check.routes[indexes.at(k)];
            route.connectionBase = planned.connectionBase;
            // One reason is kept for a route: a refusal comes before a caps mismatch, and a
            // missing SDP URL is named only when the plan has no objection.
            if (!planned.refusal.isEmpty())
                route.failure = planned.refusal;
            else if (!planned.capsMismatch.isEmpty())
                route.failure = tr("caps: %1").arg(planned.capsMismatch);
            else if (!route.route.isOff() && route.sdpUrl.isEmpty())
                route.failure = tr("the sender's SDP has no http or https URL");
        }
    }
    return check;
}

int SalvoCheck::failureCount() const
{
    return static_cast<int>(std::count_if(routes.cbegin(), routes.cend(), [](const Route &route) {
        return !route.failure.isEmpty();
    }));
}

QStringList SalvoCheck::failureLines() const
{
    QStringList lines;
    for (const Route &route : routes) {
        // The label comes from the salvo, as an unknown receiver has none in the plant. The texts
        // go into one arg() call, so a "%1" inside a label is not filled in again.
        if (!route.failure.isEmpty())
            lines.append(
                tr("%1 (%2): %3")
                    .arg(route.route.receiverLabel,
                         route.nodeLabel.isEmpty() ? tr("node not known") : route.nodeLabel,
                         route.failure));
    }
    return lines;
}
