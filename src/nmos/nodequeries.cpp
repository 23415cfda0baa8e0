#include "nmos/nmosclient.h"

#include "nmos/devicecontrols.h"
#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/resourcelist.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <vector>

// Node API (IS-04 v1.0 to v1.3) queries. Only "id", "label", "format", "flow_id",
// "manifest_href", "device_id" and the devices' "senders", "receivers" and "controls" are read;
// missing or non-string values read as empty text and simply fail to match.

namespace {

const QLatin1String devicesList("/devices/");
const QLatin1String sendersList("/senders/");
const QLatin1String receiversList("/receivers/");
const QLatin1String flowsList("/flows/");

const QString videoUrn = QStringLiteral("urn:x-nmos:format:video");
const QString audioUrn = QStringLiteral("urn:x-nmos:format:audio");
const QString dataUrn = QStringLiteral("urn:x-nmos:format:data");

// Any value that is not a known kind stands for video.
QString formatUrn(int kind)
{
    switch (kind) {
    case NmosClient::Audio:
        return audioUrn;
    case NmosClient::Data:
        return dataUrn;
    default:
        return videoUrn;
    }
}

QString text(const QJsonValue &resource, const char *key)
{
    return resource.toObject().value(QLatin1String(key)).toString();
}

// A format matches only as a JSON string equal to the URN.
bool hasFormat(const QJsonValue &resource, const QString &urn)
{
    const QJsonValue format = resource.toObject().value(QLatin1String("format"));
    return format.isString() && format.toString() == urn;
}

// The id list ("senders" or "receivers") of the first device that lists the id, as a set:
// a device may list many, and every resource of the node is looked up in it.
QSet<QString> deviceMembers(const QJsonArray &devices, const char *key, const QString &id)
{
    for (const QJsonValue &device : devices) {
        const QJsonArray members = device.toObject().value(QLatin1String(key)).toArray();
        if (!members.contains(QJsonValue(id)))
            continue;
        QSet<QString> ids;
        for (const QJsonValue &member : members) {
            if (member.isString())
                ids.insert(member.toString());
        }
        return ids;
    }
    return {};
}

} // namespace

// The positions of every resource with one of these ids, in list order: what a walk of the
// whole list would meet, without the walk where the list is indexed.
std::vector<int> NmosClient::positionsOf(const CheckedList &list, const QSet<QString> &ids)
{
    std::vector<int> positions;
    if (!list.indexed) {
        for (int i = 0; i < list.resources.size(); ++i) {
            if (ids.contains(text(list.resources.at(i), "id")))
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
    const QString url = listUrl(address, list);
    const auto cached = cachedLists.constFind(url);
    CachedList answer = cached != cachedLists.constEnd() ? *cached : fetchJsonArray(url);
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

NmosClient::CheckedList NmosClient::checkedResources(const QJsonArray &array, const QString &url,
                                                     bool indexed)
{
    const ResourceList listed = resourcesWithIds(array);
    if (listed.skipped > 0)
        qCWarning(lcNmos) << "Skipped" << listed.skipped << "resources of" << url
                          << "with an invalid id, the first:" << listed.firstSkipped.left(64);
    CheckedList checked {listed.resources, indexed, {}};
    if (!indexed)
        return checked;
    checked.positionsById.reserve(checked.resources.size());
    // From the end: of several resources with one id, the first is then found first.
    for (int i = checked.resources.size() - 1; i >= 0; --i)
        checked.positionsById.insert(text(checked.resources.at(i), "id"), i);
    return checked;
}

void NmosClient::prefetchSenderLists(const QString &address)
{
    for (const QLatin1String list : {sendersList, flowsList, devicesList})
        prefetch(listUrl(address, list), NmosReply::listLimit);
}

void NmosClient::prefetchReceiverLists(const QString &address)
{
    for (const QLatin1String list : {receiversList, devicesList})
        prefetch(listUrl(address, list), NmosReply::listLimit);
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
    const ConnectionControl control = connectionControlOf(devices.resources.at(positions.front())
                                                              .toObject()
                                                              .value(QLatin1String("controls"))
                                                              .toArray());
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

    QString flowId;
    if (preferredId.isEmpty()) {
        const QJsonArray flows = resourceList(address, flowsList, errorText).resources;
        if (flows.isEmpty())
            return false;
        const QString urn = formatUrn(kind);
        for (const QJsonValue &flow : flows) {
            if (hasFormat(flow, urn)) {
                flowId = text(flow, "id");
                break;
            }
        }
        // A sender with a null "flow_id" routes no flow (IS-04 v1.3 sender "flow_id"); with no
        // flow of this format it must not be taken for one.
        if (flowId.isEmpty())
            return false;
    }

    const CheckedList senders = resourceList(address, sendersList, errorText);
    if (senders.resources.isEmpty())
        return false;
    QString deviceId;
    const auto take = [&out, &address, &deviceId](const QJsonValue &sender) {
        out.id = text(sender, "id");
        out.label = text(sender, "label");
        out.manifestHref = text(sender, "manifest_href");
        out.address = address;
        deviceId = text(sender, "device_id");
    };
    if (!preferredId.isEmpty()) {
        // A preferred id picks its sender whatever the sender's format.
        const std::vector<int> positions = positionsOf(senders, {preferredId});
        if (!positions.empty())
            take(senders.resources.at(positions.front()));
    } else {
        for (const QJsonValue &sender : senders.resources) {
            if (text(sender, "flow_id") == flowId) {
                take(sender);
                break;
            }
        }
    }
    if (out.id.isEmpty() || out.manifestHref.isEmpty())
        return false;
    takeControl(out, deviceId);
    return true;
}

bool NmosClient::findReceiver(const QString &address, int kind, ReceiverInfo &out,
                              const QString &preferredId, QString *errorText)
{
    out.id.clear();

    const CheckedList receivers = resourceList(address, receiversList, errorText);
    if (receivers.resources.isEmpty())
        return false;
    // Unlike for senders, a preferred id never overrides the format.
    const QString urn = formatUrn(kind);
    QString deviceId;
    const auto take = [&out, &address, &urn, &deviceId](const QJsonValue &receiver) {
        if (!hasFormat(receiver, urn))
            return false;
        out.id = text(receiver, "id");
        out.label = text(receiver, "label");
        out.address = address;
        deviceId = text(receiver, "device_id");
        return true;
    };
    if (preferredId.isEmpty()) {
        for (const QJsonValue &receiver : receivers.resources) {
            if (take(receiver))
                break;
        }
    } else {
        for (const int at : positionsOf(receivers, {preferredId})) {
            if (take(receivers.resources.at(at)))
                break;
        }
    }
    if (out.id.isEmpty())
        return false;
    takeControl(out, deviceId);
    return true;
}

bool NmosClient::findSenderSiblings(SenderInfo &info, QString *errorText)
{
    const QJsonArray devices = resourceList(info.address, devicesList, errorText).resources;
    if (devices.isEmpty())
        return false;
    const QSet<QString> deviceSenders = deviceMembers(devices, "senders", info.id);

    const CheckedList senders = resourceList(info.address, sendersList, errorText);
    if (senders.resources.isEmpty())
        return false;
    QHash<QString, QString> senderByFlow;
    for (const int at : positionsOf(senders, deviceSenders)) {
        const QJsonValue sender = senders.resources.at(at);
        senderByFlow.insert(text(sender, "flow_id"), text(sender, "id"));
    }

    // Of several audio flows, the last one met before the walk ends wins; the walk ends as
    // soon as one audio and one data sender have been seen.
    QString audioId;
    QString dataId;
    const CheckedList flows = resourceList(info.address, flowsList, errorText);
    const QList<QString> flowIds = senderByFlow.keys();
    for (const int at : positionsOf(flows, QSet<QString>(flowIds.cbegin(), flowIds.cend()))) {
        const QJsonValue flow = flows.resources.at(at);
        const QString &sender = senderByFlow[text(flow, "id")];
        if (hasFormat(flow, audioUrn))
            audioId = sender;
        else if (hasFormat(flow, dataUrn))
            dataId = sender;
        if (!audioId.isEmpty() && !dataId.isEmpty())
            break;
    }
    info.dataSenderId = dataId;
    info.audioSenderId = audioId;
    return true;
}

bool NmosClient::findReceiverSiblings(ReceiverInfo &info, QString *errorText)
{
    const QJsonArray devices = resourceList(info.address, devicesList, errorText).resources;
    if (devices.isEmpty())
        return false;
    const QSet<QString> deviceReceivers = deviceMembers(devices, "receivers", info.id);

    const CheckedList receivers = resourceList(info.address, receiversList, errorText);
    if (receivers.resources.isEmpty())
        return false;
    // The last receiver of each kind wins; a kind the device lacks keeps the field's value.
    for (const int at : positionsOf(receivers, deviceReceivers)) {
        const QJsonValue receiver = receivers.resources.at(at);
        if (hasFormat(receiver, audioUrn))
            info.audioReceiverId = text(receiver, "id");
        else if (hasFormat(receiver, dataUrn))
            info.dataReceiverId = text(receiver, "id");
    }
    return true;
}
