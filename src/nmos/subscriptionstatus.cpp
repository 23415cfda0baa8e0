#include "nmos/subscriptionstatus.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>

namespace {

enum Essence { Video = 0, Audio = 1, Data = 2 };

const QString videoUrn = QStringLiteral("urn:x-nmos:format:video");
const QString audioUrn = QStringLiteral("urn:x-nmos:format:audio");
const QString dataUrn = QStringLiteral("urn:x-nmos:format:data");

QString text(const QJsonValue &resource, const char *key)
{
    return resource.toObject().value(QLatin1String(key)).toString();
}

QJsonObject subscription(const QJsonValue &resource)
{
    return resource.toObject().value(QLatin1String("subscription")).toObject();
}

bool isActive(const QJsonValue &resource)
{
    return subscription(resource).value(QLatin1String("active")).toBool();
}

// -1 for a format that is none of the three.
int essenceOf(const QString &formatUrn)
{
    if (formatUrn == videoUrn)
        return Video;
    if (formatUrn == audioUrn)
        return Audio;
    if (formatUrn == dataUrn)
        return Data;
    return -1;
}

QString essenceList(const QList<bool> &named)
{
    static const char *const names[] = {"video", "audio", "data"};
    QStringList parts;
    for (int essence = Video; essence <= Data; ++essence) {
        if (named.at(essence))
            parts.append(QLatin1String(names[essence]));
    }
    return parts.join(QLatin1String(", "));
}

// Two endpoints of one device; an endpoint that names no device has no siblings.
bool sameDevice(const QJsonValue &resource, const QString &deviceId)
{
    return !deviceId.isEmpty() && text(resource, "device_id") == deviceId;
}

QJsonValue withId(const QJsonArray &resources, const QString &id)
{
    for (const QJsonValue &resource : resources) {
        if (text(resource, "id") == id)
            return resource;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

namespace SubscriptionStatus {

QString sendingText(const QJsonArray &senders, const QJsonArray &flows, const QString &senderId)
{
    QHash<QString, int> essenceOfFlow;
    QString firstVideoFlow;
    for (const QJsonValue &flow : flows) {
        const int essence = essenceOf(text(flow, "format"));
        essenceOfFlow.insert(text(flow, "id"), essence);
        if (essence == Video && firstVideoFlow.isEmpty())
            firstVideoFlow = text(flow, "id");
    }

    QJsonValue chosen(QJsonValue::Undefined);
    for (const QJsonValue &sender : senders) {
        const bool match = senderId.isEmpty()
            ? !firstVideoFlow.isEmpty() && text(sender, "flow_id") == firstVideoFlow
            : text(sender, "id") == senderId;
        if (match) {
            chosen = sender;
            break;
        }
    }
    if (chosen.isUndefined())
        return QStringLiteral("No video sender on this node");

    QList<bool> named {isActive(chosen), false, false};
    const QString deviceId = text(chosen, "device_id");
    for (const QJsonValue &sender : senders) {
        if (!sameDevice(sender, deviceId) || !isActive(sender))
            continue;
        const int essence = essenceOfFlow.value(text(sender, "flow_id"), -1);
        if (essence == Audio || essence == Data)
            named[essence] = true;
    }
    if (!named.contains(true))
        return QStringLiteral("Not sending");
    return QStringLiteral("Sending (%1)").arg(essenceList(named));
}

Receiving receiving(const QJsonArray &receivers, const QString &receiverId)
{
    // As for a patch, an id never overrides the format.
    QJsonValue chosen(QJsonValue::Undefined);
    for (const QJsonValue &receiver : receivers) {
        if (essenceOf(text(receiver, "format")) == Video
            && (receiverId.isEmpty() || text(receiver, "id") == receiverId)) {
            chosen = receiver;
            break;
        }
    }
    Receiving result;
    if (chosen.isUndefined())
        return result;
    result.hasVideoReceiver = true;

    QList<QJsonValue> audioAndData;
    const QString deviceId = text(chosen, "device_id");
    for (const QJsonValue &receiver : receivers) {
        const int essence = essenceOf(text(receiver, "format"));
        if ((essence == Audio || essence == Data) && sameDevice(receiver, deviceId))
            audioAndData.append(receiver);
    }
    std::stable_sort(audioAndData.begin(), audioAndData.end(),
                     [](const QJsonValue &a, const QJsonValue &b) {
                         return essenceOf(text(a, "format")) < essenceOf(text(b, "format"));
                     });
    audioAndData.prepend(chosen);

    for (const QJsonValue &receiver : qAsConst(audioAndData)) {
        if (!isActive(receiver))
            continue;
        result.active = true;
        const QString sender = subscription(receiver).value(QLatin1String("sender_id")).toString();
        result.essences.append({essenceOf(text(receiver, "format")), sender});
        if (result.senderId.isEmpty())
            result.senderId = sender;
    }
    return result;
}

QString receivingText(const Receiving &receiving, const QJsonArray &senders,
                      const QString &nodeLabel)
{
    const QJsonValue lead = withId(senders, receiving.senderId);
    if (lead.isUndefined())
        return receivingTextWithoutSender(receiving);

    QHash<QString, QString> deviceOfSender;
    for (const QJsonValue &sender : senders)
        deviceOfSender.insert(text(sender, "id"), text(sender, "device_id"));
    const QString deviceId = text(lead, "device_id");
    QList<bool> named {false, false, false};
    for (const auto &essence : receiving.essences) {
        if (essence.second == receiving.senderId
            || (!deviceId.isEmpty() && deviceOfSender.value(essence.second) == deviceId))
            named[essence.first] = true;
    }
    QString label = text(lead, "label");
    if (label.isEmpty())
        label = receiving.senderId;
    return QStringLiteral("Receiving %1 from %2 (%3)").arg(label, nodeLabel, essenceList(named));
}

QString receivingTextWithoutSender(const Receiving &receiving)
{
    if (!receiving.hasVideoReceiver)
        return QStringLiteral("No video receiver on this node");
    if (!receiving.active)
        return QStringLiteral("Not receiving");
    if (receiving.senderId.isEmpty()) {
        QList<bool> named {false, false, false};
        for (const auto &essence : receiving.essences)
            named[essence.first] = true;
        return QStringLiteral("Receiving from a sender that is not named (%1)")
            .arg(essenceList(named));
    }
    return QStringLiteral("Receiving from an unknown sender %1").arg(receiving.senderId);
}

bool listsId(const QJsonArray &resources, const QString &id)
{
    return !withId(resources, id).isUndefined();
}

QString notAnsweringText(const QString &cause)
{
    return QStringLiteral("Node not answering: %1").arg(cause);
}

QString notReportedText(const QString &version)
{
    return QStringLiteral("The node does not report what it is connected to (Node API %1)")
        .arg(version);
}

} // namespace SubscriptionStatus
