/*
 * Reads the JSON of each resource type into the compact record the registry's state keeps, and
 * tells whether two such records say the same. The state builds a record from each resource that
 * arrives and compares it with the one it holds, so a field left out of same() can change without
 * being noticed.
 */
#include "nmos/registryrecords.h"

#include "nmos/nmosfields.h"

#include <QHashFunctions>

#include <tuple>

namespace {

using NmosField::text;

const QLatin1String capsField("caps");

// A tuple of references for comparing endpoints in one go; it must not outlive the endpoint it was
// made from.
auto fields(const EndpointResource &e)
{
    return std::tie(e.id, e.label, e.deviceId, e.essence, e.groupName, e.groupRole, e.groupOfNode,
                    e.manifestHref, e.active, e.subscribedId);
}

} // namespace

namespace RegistryRecords {

// "10:5" gives 10 * 1,000,000,000 + 5 = 10000000005. An empty text, "10", "10:" and "10:5:1" are
// of another shape and take the last return.
RegistryVersion version(const QString &text)
{
    // Read by hand: every resource of a listing and of a sync grain has one.
    constexpr RegistryVersion largestSeconds = (RegistryVersion(1) << 33) - 1; // the year 2242
    // The largest value accepted stays below 2^33 * 10^9, about 8.6 * 10^18 and so under 2^63: the
    // top bit is free to mark the other texts.
    constexpr RegistryVersion nanosecondsPerSecond = 1'000'000'000;
    RegistryVersion parts[2] = {0, 0};
    int part = 0;
    int digits = 0;
    bool tai = !text.isEmpty();
    for (const QChar c : text) {
        if (c == QLatin1Char(':') && part == 0 && digits > 0) {
            part = 1;
            digits = 0;
        } else if (c.isDigit() && c.unicode() < 128 && ++digits <= 18) {
            // At most 18 digits a part keep this below 10^18, so it cannot overflow before the
            // ranges are checked.
            parts[part] = parts[part] * 10 + RegistryVersion(c.unicode() - '0');
        } else {
            tai = false;
            break;
        }
    }
    if (tai && part == 1 && digits > 0 && parts[0] <= largestSeconds
        && parts[1] < nanosecondsPerSecond)
        return parts[0] * nanosecondsPerSecond + parts[1];
    return (RegistryVersion(1) << 63) | (RegistryVersion(quint32(text.size()) & 0x7fffffff) << 32)
        | qHash(text);
}

RegistryNodeRecord node(const QJsonObject &node, const QString &id)
{
    return {version(text(node, NmosField::version)), registryNodeName(node, id),
            registryNodeEndpoint(node)};
}

RegistryDeviceRecord device(const QJsonObject &device)
{
    const QJsonArray controls = device.value(NmosField::controls).toArray();
    return {version(text(device, NmosField::version)), text(device, NmosField::label),
            text(device, NmosField::nodeId), connectionControlOf(controls), controls};
}

RegistryFlowRecord flow(const QJsonObject &flow)
{
    // The fields are removed from a copy, so the version can still be read from the caller's
    // object below.
    QJsonObject attributes = flow;
    for (const QLatin1String &field : {NmosField::id, NmosField::version, NmosField::label})
        attributes.remove(field);
    return {version(text(flow, NmosField::version)),
            NmosFormat::essenceOf(flow.value(NmosField::format)), attributes};
}

RegistrySenderRecord sender(const QJsonObject &sender)
{
    // No flow is passed in: RegistryState::senderResource sets the essence from the flow's record
    // on reading.
    return {version(text(sender, NmosField::version)), text(sender, NmosField::flowId),
            EndpointResources::sender(sender, QJsonValue())};
}

RegistryReceiverRecord receiver(const QJsonObject &receiver)
{
    return {version(text(receiver, NmosField::version)), text(receiver, NmosField::format),
            EndpointResources::receiver(receiver), receiver.value(capsField).toObject()};
}

bool same(const RegistryNodeRecord &a, const RegistryNodeRecord &b)
{
    return a.version == b.version && a.name == b.name && a.endpoint.address == b.endpoint.address
        && a.endpoint.shown == b.endpoint.shown;
}

// The control is left out because it is derived from the controls, which are compared.
bool same(const RegistryDeviceRecord &a, const RegistryDeviceRecord &b)
{
    return a.version == b.version && a.label == b.label && a.nodeId == b.nodeId
        && a.controls == b.controls;
}

// The essence follows from the format inside the flow's attributes, so comparing those covers it.
bool same(const RegistryFlowRecord &a, const RegistryFlowRecord &b)
{
    return a.version == b.version && a.flow == b.flow;
}

bool same(const RegistrySenderRecord &a, const RegistrySenderRecord &b)
{
    return a.version == b.version && a.flowId == b.flowId
        && fields(a.endpoint) == fields(b.endpoint);
}

bool same(const RegistryReceiverRecord &a, const RegistryReceiverRecord &b)
{
    return a.version == b.version && a.format == b.format
        && fields(a.endpoint) == fields(b.endpoint) && a.caps == b.caps;
}

} // namespace RegistryRecords
