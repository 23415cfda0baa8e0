#include "nmos/nmosclient.h"

#include "nmos/devicecontrols.h"
#include "nmos/endpointrules.h"
#include "nmos/nmosapi.h"
#include "nmos/nmosfields.h"
#include "nmos/nmosformats.h"
#include "nmos/nmoslogging.h"
#include "nmos/resourcelist.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <vector>

// Node API (IS-04 v1.0 to v1.3) queries. Missing or non-string values read as empty text and
// simply fail to match.

namespace {

using NmosField::text;

const QLatin1String devicesList("/devices/");
const QLatin1String sendersList("/senders/");
const QLatin1String receiversList("/receivers/");
const QLatin1String flowsList("/flows/");

// Any value that is not a known kind stands for video.
QLatin1String formatUrn(int kind)
{
    switch (kind) {
    case NmosClient::Audio:
        return NmosFormat::audioUrn;
    case NmosClient::Data:
        return NmosFormat::dataUrn;
    default:
        return NmosFormat::videoUrn;
    }
}

// A format matches only as a JSON string equal to the URN.
bool hasFormat(const QJsonValue &resource, QLatin1String urn)
{
    const QJsonValue format = resource.toObject().value(NmosField::format);
    return format.isString() && format.toString() == urn;
}

// The id of the first endpoint of the kind, in the list's id order; empty when there is none.
QString firstOfKind(const QVector<EndpointResource> &endpoints, int kind)
{
    const NmosFormat::Essence essence = NmosFormat::essenceOf(QJsonValue(formatUrn(kind)));
    for (const EndpointResource &endpoint : endpoints) {
        if (endpoint.essence == essence)
            return endpoint.id;
    }
    return {};
}

// The devices' deprecated id lists are read only where a resource names no device.
bool namesNoDevice(const QJsonArray &resources)
{
    return std::any_of(resources.begin(), resources.end(), [](const QJsonValue &resource) {
        return text(resource, NmosField::deviceId).isEmpty();
    });
}

} // namespace

// The positions of every resource with one of these ids, in list order: what a walk of the
// whole list would meet, without the walk where the list is indexed.
std::vector<int> NmosClient::positionsOf(const CheckedList &list, const QSet<QString> &ids)
{
    std::vector<int> positions;
    if (!list.indexed) {
        for (int i = 0; i < list.resources.size(); ++i) {
            if (ids.contains(text(list.resources.at(i), NmosField::id)))
                positions.push_back(i);
        }
        return positions;
    }
    for (const QString &id : ids) {
        for (auto at = list.positionsById.constFind(id);
             at != list.positionsById.constEnd() && at.key() == id; ++at)
            positions.push_back(*at);
    }
    std::sort(positions.begin(), positions.end());
    return positions;
}

NmosClient::CheckedList NmosClient::resourceList(const QString &address, QLatin1String list,
                                                 QString *errorText)
{
    const QUrl url = listUrl(address, list);
    const auto cached = cachedLists.constFind(url);
    CachedList answer = cached != cachedLists.constEnd() ? *cached : fetchJsonArray(url, address);
    // Within a cache scope an answer is checked and indexed once, however often it is read.
    if (!answer.checked) {
        answer.resources = checkedResources(answer.array, url, listCacheScopes > 0);
        answer.checked = true;
    }
    if (listCacheScopes > 0)
        cachedLists.insert(url, answer);
    if (errorText && !answer.errorText.isEmpty())
        *errorText = answer.errorText;
    return answer.resources;
}

NmosClient::CheckedList NmosClient::checkedResources(const QJsonArray &array, const QUrl &url,
                                                     bool indexed)
{
    const ResourceList listed = resourcesWithIds(array);
    if (listed.skipped > 0)
        qCWarning(lcNmos) << "Skipped" << listed.skipped << "resources of" << url.toString()
                          << "with an invalid id, the first:" << listed.firstSkipped.left(64);
    CheckedList checked {listed.resources, indexed, {}};
    if (!indexed)
        return checked;
    checked.positionsById.reserve(checked.resources.size());
    // From the end: of several resources with one id, the first is then found first.
    for (int i = checked.resources.size() - 1; i >= 0; --i)
        checked.positionsById.insert(text(checked.resources.at(i), NmosField::id), i);
    return checked;
}

void NmosClient::prefetchSenderLists(const QString &address)
{
    if (!registryNodeAt(address).isEmpty())
        return;
    for (const QLatin1String list : {sendersList, flowsList, devicesList})
        prefetch(listUrl(address, list), address, NmosReply::listLimit);
}

void NmosClient::prefetchReceiverLists(const QString &address)
{
    if (!registryNodeAt(address).isEmpty())
        return;
    for (const QLatin1String list : {receiversList, devicesList})
        prefetch(listUrl(address, list), address, NmosReply::listLimit);
}

template <typename Info> void NmosClient::takeControl(Info &info, const QString &deviceId)
{
    info.connectionApi.clear();
    info.connectionProblem.clear();
    // A device the node does not list (or a list that cannot be read) leaves the fallback:
    // the node address, as for a device that names no controls.
    const CheckedList devices = resourceList(info.address, devicesList);
    const std::vector<int> positions = positionsOf(devices, {deviceId});
    if (deviceId.isEmpty() || positions.empty())
        return;
    const ConnectionControl control = connectionControlOf(
        devices.resources.at(positions.front()).toObject().value(NmosField::controls).toArray());
    if (control.kind == ConnectionControl::Kind::Named)
        info.connectionApi = control.href.toString();
    else if (control.kind == ConnectionControl::Kind::NotControllable)
        info.connectionProblem = control.problem;
}

bool NmosClient::findSender(const QString &address, int kind, SenderInfo &out,
                            const QString &preferredId, QString *errorText)
{
    out.id.clear();
    out.manifestHref.clear();
    const QString registryNode = registryNodeAt(address);
    if (!registryNode.isEmpty()) {
        out.address = address;
        return findRegistrySender(registryNode, kind, out, preferredId);
    }

    QJsonArray flows;
    if (preferredId.isEmpty()) {
        flows = resourceList(address, flowsList, errorText).resources;
        const QLatin1String urn = formatUrn(kind);
        if (std::none_of(flows.begin(), flows.end(),
                         [urn](const QJsonValue &flow) { return hasFormat(flow, urn); }))
            return false;
    }
    const CheckedList senders = resourceList(address, sendersList, errorText);
    if (senders.resources.isEmpty())
        return false;
    // A preferred id picks its sender whatever the sender's format; without one, the first
    // of the format by id, as a registry's node is chosen. A sender with a null "flow_id"
    // routes no flow (IS-04 v1.3 sender "flow_id") and has no format.
    const QString id = preferredId.isEmpty()
        ? firstOfKind(EndpointResources::fromNodeLists({}, senders.resources, flows, {}).senders,
                      kind)
        : preferredId;
    const std::vector<int> positions = positionsOf(senders, {id});
    if (id.isEmpty() || positions.empty())
        return false;
    const QJsonValue sender = senders.resources.at(positions.front());
    out.id = text(sender, NmosField::id);
    out.label = text(sender, NmosField::label);
    out.manifestHref = text(sender, NmosField::manifestHref);
    out.address = address;
    if (out.manifestHref.isEmpty())
        return false;
    takeControl(out, text(sender, NmosField::deviceId));
    return true;
}

bool NmosClient::findReceiver(const QString &address, int kind, ReceiverInfo &out,
                              const QString &preferredId, QString *errorText)
{
    out.id.clear();
    const QString registryNode = registryNodeAt(address);
    if (!registryNode.isEmpty()) {
        out.address = address;
        return findRegistryReceiver(registryNode, kind, out, preferredId);
    }

    const CheckedList receivers = resourceList(address, receiversList, errorText);
    if (receivers.resources.isEmpty())
        return false;
    // Unlike for senders, a preferred id never overrides the format.
    const QLatin1String urn = formatUrn(kind);
    const QString id = preferredId.isEmpty()
        ? firstOfKind(EndpointResources::fromNodeLists({}, {}, {}, receivers.resources).receivers,
                      kind)
        : preferredId;
    for (const int at : positionsOf(receivers, {id})) {
        const QJsonValue receiver = receivers.resources.at(at);
        if (!hasFormat(receiver, urn))
            continue;
        out.id = text(receiver, NmosField::id);
        out.label = text(receiver, NmosField::label);
        out.address = address;
        takeControl(out, text(receiver, NmosField::deviceId));
        return true;
    }
    return false;
}

bool NmosClient::findSenderSiblings(SenderInfo &info, QString *errorText)
{
    const QString registryNode = registryNodeAt(info.address);
    if (!registryNode.isEmpty()) {
        findRegistrySiblings(registryNode, info);
        return true;
    }
    const QJsonArray senders = resourceList(info.address, sendersList, errorText).resources;
    if (senders.isEmpty())
        return false;
    const QJsonArray flows = resourceList(info.address, flowsList, errorText).resources;
    const QJsonArray devices = namesNoDevice(senders)
        ? resourceList(info.address, devicesList, errorText).resources
        : QJsonArray();
    const EndpointRules::Siblings siblings = EndpointRules::siblingsOf(
        EndpointResources::fromNodeLists(devices, senders, flows, {}).senders, info.id);
    info.audioSenderId = siblings.audioId;
    info.dataSenderId = siblings.dataId;
    return true;
}

bool NmosClient::findReceiverSiblings(ReceiverInfo &info, QString *errorText)
{
    const QString registryNode = registryNodeAt(info.address);
    if (!registryNode.isEmpty()) {
        findRegistrySiblings(registryNode, info);
        return true;
    }
    const QJsonArray receivers = resourceList(info.address, receiversList, errorText).resources;
    if (receivers.isEmpty())
        return false;
    const QJsonArray devices = namesNoDevice(receivers)
        ? resourceList(info.address, devicesList, errorText).resources
        : QJsonArray();
    const EndpointRules::Siblings siblings = EndpointRules::siblingsOf(
        EndpointResources::fromNodeLists(devices, {}, {}, receivers).receivers, info.id);
    info.audioReceiverId = siblings.audioId;
    info.dataReceiverId = siblings.dataId;
    return true;
}
