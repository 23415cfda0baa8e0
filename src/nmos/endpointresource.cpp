/*
 * Turns the JSON of senders and receivers into EndpointResource records that can be searched by
 * id. sender() and receiver() share common() and differ in the subscription field they read and in
 * where the essence comes from. fromNodeLists() joins a node's separate lists: flows give senders
 * their format, and devices give a device id to resources that carry none. It returns both vectors
 * sorted by id without duplicates, the order find() depends on.
 */
#include "nmos/endpointresource.h"

#include "nmos/nmosfields.h"

#include <QHash>

#include <algorithm>

namespace {

// BCP-002-01 group hints (NMOS Parameter Registers, "Tags: Group Hint"): the first hint
// counts, "<group name>:<role>[:<scope>]", the scope "device" unless it says "node".
void readGroupHint(const QJsonObject &resource, EndpointResource *into)
{
    const QJsonValue hints
        = resource.value(NmosField::tags).toObject().value(NmosFormat::groupHintTag);
    for (const QJsonValue &hint : hints.toArray()) {
        const QStringList parts = hint.toString().split(QLatin1Char(':'));
        // Malformed hints are passed over, so the first well-formed one counts. "Rack
        // 1:video:node" gives group "Rack 1", role "video" and node scope; "Rack 1" alone or
        // ":video" is skipped. With no usable hint the fields keep their defaults.
        if (parts.size() < 2 || parts.size() > 3 || parts.at(0).isEmpty())
            continue;
        into->groupName = parts.at(0);
        into->groupRole = parts.at(1);
        into->groupOfNode = parts.size() == 3 && parts.at(2) == QLatin1String("node");
        return;
    }
}

// Reads what senders and receivers have in common. subscribedField names the other end's id: a
// sender passes receiverId, a receiver senderId. The essence is left to the caller, and a missing
// subscription counts as not active.
EndpointResource common(const QJsonObject &resource, QLatin1String subscribedField)
{
    EndpointResource endpoint;
    endpoint.id = NmosField::text(resource, NmosField::id);
    endpoint.label = NmosField::text(resource, NmosField::label);
    endpoint.deviceId = NmosField::text(resource, NmosField::deviceId);
    const QJsonObject subscription = resource.value(NmosField::subscription).toObject();
    endpoint.active = subscription.value(NmosField::active).toBool();
    endpoint.subscribedId = NmosField::text(subscription, subscribedField);
    readGroupHint(resource, &endpoint);
    return endpoint;
}

// The device of each id a device's deprecated list holds, the first device winning.
QHash<QString, QString> devicesByMember(const QJsonArray &devices, QLatin1String list)
{
    QHash<QString, QString> byMember;
    for (const QJsonValue &device : devices) {
        const QString deviceId = NmosField::text(device, NmosField::id);
        for (const QJsonValue &member : device.toObject().value(list).toArray()) {
            // QHash::insert() would replace an earlier entry, so the check is what lets the first
            // device win.
            if (member.isString() && !byMember.contains(member.toString()))
                byMember.insert(member.toString(), deviceId);
        }
    }
    return byMember;
}

void fillDevices(QVector<EndpointResource> &resources, const QJsonArray &devices,
                 QLatin1String list)
{
    // The map over the devices' lists is built only if some resource lacks a device id.
    const bool anyWithout
        = std::any_of(resources.cbegin(), resources.cend(),
                      [](const EndpointResource &resource) { return resource.deviceId.isEmpty(); });
    if (!anyWithout)
        return;
    const QHash<QString, QString> byMember = devicesByMember(devices, list);
    for (EndpointResource &resource : resources) {
        // A device id the resource states itself is never overwritten. An id that appears in none
        // of the lists stays without a device.
        if (resource.deviceId.isEmpty())
            resource.deviceId = byMember.value(resource.id);
    }
}

} // namespace

namespace EndpointResources {

// A sender carries no format of its own here; the caller passes the one of its flow.
EndpointResource sender(const QJsonObject &sender, const QJsonValue &flowFormat)
{
    EndpointResource endpoint = common(sender, NmosField::receiverId);
    endpoint.essence = NmosFormat::essenceOf(flowFormat);
    endpoint.manifestHref = NmosField::text(sender, NmosField::manifestHref);
    return endpoint;
}

EndpointResource receiver(const QJsonObject &receiver)
{
    EndpointResource endpoint = common(receiver, NmosField::senderId);
    endpoint.essence = NmosFormat::essenceOf(receiver.value(NmosField::format));
    return endpoint;
}

void sortById(QVector<EndpointResource> &resources)
{
    // The sort must be stable: std::unique() keeps the first of equal ids, which is then the one
    // listed first. The order b(1), a, b(2) sorts to a, b(1), b(2) and ends as a, b(1).
    std::stable_sort(
        resources.begin(), resources.end(),
        [](const EndpointResource &a, const EndpointResource &b) { return a.id < b.id; });
    const auto last = std::unique(
        resources.begin(), resources.end(),
        [](const EndpointResource &a, const EndpointResource &b) { return a.id == b.id; });
    resources.erase(last, resources.end());
}

NodeResources fromNodeLists(const QJsonArray &devices, const QJsonArray &senders,
                            const QJsonArray &flows, const QJsonArray &receivers)
{
    // Indexed once, so each sender finds its flow's format without a search through the list; the
    // first flow of an id wins.
    QHash<QString, QJsonValue> formatOfFlow;
    for (const QJsonValue &flow : flows) {
        const QString id = NmosField::text(flow, NmosField::id);
        if (!formatOfFlow.contains(id))
            formatOfFlow.insert(id, flow.toObject().value(NmosField::format));
    }
    NodeResources node;
    node.senders.reserve(senders.size());
    for (const QJsonValue &value : senders) {
        const QJsonObject resource = value.toObject();
        // A flow that is not listed yields a null QJsonValue, and the sender is still added.
        node.senders.append(
            sender(resource, formatOfFlow.value(NmosField::text(resource, NmosField::flowId))));
    }
    node.receivers.reserve(receivers.size());
    for (const QJsonValue &value : receivers)
        node.receivers.append(receiver(value.toObject()));
    sortById(node.senders);
    sortById(node.receivers);
    // Filling in device ids after the sort leaves the order intact, as the ids sorted by do not
    // change, and duplicates are already gone.
    fillDevices(node.senders, devices, NmosField::senders);
    fillDevices(node.receivers, devices, NmosField::receivers);
    return node;
}

// Binary search, so the vector must be sorted by id, as sortById() leaves it. Returns null when
// the id is absent; otherwise the pointer refers into the vector and holds only until that is
// changed or destroyed.
const EndpointResource *find(const QVector<EndpointResource> &resources, const QString &id)
{
    const auto found = std::lower_bound(
        resources.cbegin(), resources.cend(), id,
        [](const EndpointResource &resource, const QString &key) { return resource.id < key; });
    // lower_bound() gives the first id not less than the key, which may be a different one:
    // searching "b" among "a" and "c" stops at "c".
    return found != resources.cend() && found->id == id ? &*found : nullptr;
}

} // namespace EndpointResources
