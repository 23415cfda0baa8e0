/*
 * Turns a selection of ids into routes using only the plant snapshot, without sending anything.
 * connect() and disconnect() check the selection first and return a plan holding just a problem
 * text if it cannot be used. Otherwise they build one route per listed receiver through routeOf(),
 * which finds the device's control address. connect() then also compares each receiver with the
 * sender's flow.
 */
#include "app/plantpatchplan.h"

#include "app/planttablemodel.h"
#include "nmos/connectionbase.h"
#include "nmos/receivercaps.h"

namespace {

// Where the receiver's device is controlled, or why it cannot be.
PlantPatchPlan::Route routeOf(const PlantSnapshot &plant, const PlantReceiver &receiver)
{
    PlantPatchPlan::Route route {receiver.id, plant.listedLabel(receiver), {}, {}, {}, {}};
    const auto device = plant.devices().constFind(receiver.deviceId);
    const PlantNode *node = plant.nodeOfDevice(receiver.deviceId);
    if (device == plant.devices().constEnd() || !node) {
        route.refusal = PlantPatchPlan::tr("its device is not known");
        return route;
    }
    if (device->control.kind == ConnectionControl::Kind::NotControllable) {
        route.refusal = device->control.problem;
        return route;
    }
    // A device of kind Unnamed is still accepted when its node has an address, since that address
    // is passed on to ConnectionBase::of() as well.
    if (device->control.kind == ConnectionControl::Kind::Unnamed && node->address.isEmpty()) {
        route.refusal = PlantPatchPlan::tr("its device names no Connection API");
        return route;
    }
    // The refusal goes in by pointer so that a reason can be written straight into the route. An
    // empty base leaves stagedUrl empty too.
    const QUrl base
        = ConnectionBase::of(device->control.href.toString(), node->address, &route.refusal);
    route.connectionBase = base;
    if (!base.isEmpty())
        route.stagedUrl = ConnectionBase::endpointUrl(base, QLatin1String("receivers"), receiver.id,
                                                      QLatin1String("staged"));
    return route;
}

} // namespace

PlantPatchPlan PlantPatchPlan::connect(const PlantSnapshot &plant, const QStringList &senderIds,
                                       const QStringList &receiverIds)
{
    PlantPatchPlan plan;
    // No sender and several senders are turned down alike.
    if (senderIds.size() != 1) {
        plan.problem = tr("Select one sender and the receivers to patch it to.");
        return plan;
    }
    const auto sender = plant.senders().constFind(senderIds.constFirst());
    if (sender == plant.senders().constEnd()) {
        plan.problem = tr("The sender is no longer listed.");
        return plan;
    }
    if (receiverIds.isEmpty()) {
        plan.problem = tr("Select the receivers to patch %1 to.").arg(plant.listedLabel(*sender));
        return plan;
    }
    plan.senderId = sender->id;
    plan.senderLabel = plant.listedLabel(*sender);
    plan.manifestHref = sender->manifestHref;
    // An unlisted flow gives a default PlantFlow, whose format is then what the receivers are
    // compared with.
    const PlantFlow flow = plant.flows().value(sender->flowId);
    for (const QString &id : receiverIds) {
        const auto receiver = plant.receivers().constFind(id);
        // Receivers gone from the plant are left out without a refusal, so routes can be shorter
        // than the selection.
        if (receiver == plant.receivers().constEnd())
            continue;
        Route route = routeOf(plant, *receiver);
        // Compared only while there is no refusal, so that the first reason found is the one told.
        if (route.refusal.isEmpty() && receiver->format != flow.format)
            route.refusal = tr("it takes %1, not %2")
                                .arg(formatName(receiver->format), formatName(flow.format));
        // A mismatch is noted but does not refuse the route; that choice is left to whoever uses
        // the plan.
        if (route.refusal.isEmpty())
            route.capsMismatch = capsMismatch(receiver->caps, flow.attributes);
        plan.routes.append(route);
    }
    return plan;
}

PlantPatchPlan PlantPatchPlan::disconnect(const PlantSnapshot &plant,
                                          const QStringList &receiverIds)
{
    PlantPatchPlan plan;
    if (receiverIds.isEmpty()) {
        plan.problem = tr("Select the receivers to switch off.");
        return plan;
    }
    for (const QString &id : receiverIds) {
        const auto receiver = plant.receivers().constFind(id);
        if (receiver != plant.receivers().constEnd())
            plan.routes.append(routeOf(plant, *receiver));
    }
    return plan;
}
