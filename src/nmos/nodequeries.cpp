#include "nmos/nmosclient.h"

#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/resourcelist.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>

// Node API (IS-04 v1.3) queries. Only "id", "label", "format", "flow_id", "manifest_href" and
// the devices' "senders" and "receivers" are read; missing or non-string values read as empty
// text and simply fail to match.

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

QJsonArray NmosClient::resourceList(const QString &address, QLatin1String list, QString *errorText)
{
    const QString url = NmosApi::nodeUrl(address, list);
    const ResourceList listed = resourcesWithIds(getJsonArray(url, errorText));
    if (listed.skipped > 0)
        qCWarning(lcNmos) << "Skipped" << listed.skipped << "resources of" << url
                          << "with an invalid id, the first:" << listed.firstSkipped.left(64);
    return listed.resources;
}

bool NmosClient::findSender(const QString &address, int kind, SenderInfo &out,
                            const QString &preferredId, QString *errorText)
{
    out.id.clear();
    out.manifestHref.clear();

    QString flowId;
    if (preferredId.isEmpty()) {
        const QJsonArray flows = resourceList(address, flowsList, errorText);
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

    const QJsonArray senders = resourceList(address, sendersList, errorText);
    if (senders.isEmpty())
        return false;
    for (const QJsonValue &sender : senders) {
        // A preferred id picks its sender whatever the sender's format.
        const bool match = preferredId.isEmpty() ? text(sender, "flow_id") == flowId
                                                 : text(sender, "id") == preferredId;
        if (!match)
            continue;
        out.id = text(sender, "id");
        out.label = text(sender, "label");
        out.manifestHref = text(sender, "manifest_href");
        out.address = address;
        break;
    }
    return !out.id.isEmpty() && !out.manifestHref.isEmpty();
}

bool NmosClient::findReceiver(const QString &address, int kind, ReceiverInfo &out,
                              const QString &preferredId, QString *errorText)
{
    out.id.clear();

    const QJsonArray receivers = resourceList(address, receiversList, errorText);
    if (receivers.isEmpty())
        return false;
    // Unlike for senders, a preferred id never overrides the format.
    const QString urn = formatUrn(kind);
    for (const QJsonValue &receiver : receivers) {
        if (!hasFormat(receiver, urn))
            continue;
        if (!preferredId.isEmpty() && text(receiver, "id") != preferredId)
            continue;
        out.id = text(receiver, "id");
        out.label = text(receiver, "label");
        out.address = address;
        break;
    }
    return !out.id.isEmpty();
}

bool NmosClient::findSenderSiblings(SenderInfo &info, QString *errorText)
{
    const QJsonArray devices = resourceList(info.address, devicesList, errorText);
    if (devices.isEmpty())
        return false;
    const QSet<QString> deviceSenders = deviceMembers(devices, "senders", info.id);

    const QJsonArray senders = resourceList(info.address, sendersList, errorText);
    if (senders.isEmpty())
        return false;
    QHash<QString, QString> senderByFlow;
    for (const QJsonValue &sender : senders) {
        if (deviceSenders.contains(text(sender, "id")))
            senderByFlow.insert(text(sender, "flow_id"), text(sender, "id"));
    }

    // Of several audio flows, the last one met before the walk ends wins; the walk ends as
    // soon as one audio and one data sender have been seen.
    QString audioId;
    QString dataId;
    for (const QJsonValue &flow : resourceList(info.address, flowsList, errorText)) {
        const auto sender = senderByFlow.constFind(text(flow, "id"));
        if (sender == senderByFlow.constEnd())
            continue;
        if (hasFormat(flow, audioUrn))
            audioId = *sender;
        else if (hasFormat(flow, dataUrn))
            dataId = *sender;
        if (!audioId.isEmpty() && !dataId.isEmpty())
            break;
    }
    info.dataSenderId = dataId;
    info.audioSenderId = audioId;
    return true;
}

bool NmosClient::findReceiverSiblings(ReceiverInfo &info, QString *errorText)
{
    const QJsonArray devices = resourceList(info.address, devicesList, errorText);
    if (devices.isEmpty())
        return false;
    const QSet<QString> deviceReceivers = deviceMembers(devices, "receivers", info.id);

    const QJsonArray receivers = resourceList(info.address, receiversList, errorText);
    if (receivers.isEmpty())
        return false;
    // The last receiver of each kind wins; a kind the device lacks keeps the field's value.
    for (const QJsonValue &receiver : receivers) {
        if (!deviceReceivers.contains(text(receiver, "id")))
            continue;
        if (hasFormat(receiver, audioUrn))
            info.audioReceiverId = text(receiver, "id");
        else if (hasFormat(receiver, dataUrn))
            info.dataReceiverId = text(receiver, "id");
    }
    return true;
}
