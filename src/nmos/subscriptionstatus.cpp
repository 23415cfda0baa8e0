/*
 * Turns lists of senders and receivers into one-line status texts. The sending text comes straight
 * from a node's senders. The receiving side takes two steps: receiving() condenses the receivers
 * into a Receiving value holding copied ids and no pointers, then receivingText() words it with
 * the senders' list, falling back to receivingTextWithoutSender() when that list lacks the named
 * sender. The lists of flags called "named" are indexed by the Essence value: 0 video, 1 audio, 2
 * data.
 */
#include "nmos/subscriptionstatus.h"

#include "nmos/endpointrules.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

using NmosFormat::Essence;

// Position i of the list switches the i-th name on, so {true, false, true} gives "video, data".
// The list must not hold more than three entries, the size of the name table.
QString essenceList(const QList<bool> &named)
{
    static const char *const names[] = {"video", "audio", "data"};
    QStringList parts;
    for (int essence = 0; essence < named.size(); ++essence) {
        if (named.at(essence))
            parts.append(QLatin1String(names[essence]));
    }
    return parts.join(QLatin1String(", "));
}

// Guards the cast from Essence to an index: other values must not reach the three-entry flag lists
// through sendingText().
bool isAudioOrData(Essence essence)
{
    return essence == Essence::Audio || essence == Essence::Data;
}

// The endpoint of this id, else (for an empty id) the first video one.
const EndpointResource *chosen(const QVector<EndpointResource> &endpoints, const QString &id)
{
    // A given id is final: when it matches nothing, there is no fallback to the first video
    // endpoint.
    if (!id.isEmpty())
        return EndpointResources::find(endpoints, id);
    const auto video
        = std::find_if(endpoints.cbegin(), endpoints.cend(), [](const EndpointResource &endpoint) {
              return endpoint.essence == Essence::Video;
          });
    // The pointer leads into the caller's vector, so it holds only while that vector lives
    // unchanged.
    return video == endpoints.cend() ? nullptr : &*video;
}

} // namespace

namespace SubscriptionStatus {

QString sendingText(const QVector<EndpointResource> &senders, const QString &senderId)
{
    const EndpointResource *sender = chosen(senders, senderId);
    if (!sender)
        return QStringLiteral("No video sender on this node");

    // The chosen sender fills the video place; the loop adds the active audio and data senders
    // that go with it. An idle video sender with an active audio companion thus reads "Sending
    // (audio)".
    QList<bool> named {sender->active, false, false};
    for (const EndpointResource &other : senders) {
        if (EndpointRules::belongsWith(*sender, other) && other.active
            && isAudioOrData(other.essence))
            named[int(other.essence)] = true;
    }
    if (!named.contains(true))
        return QStringLiteral("Not sending");
    return QStringLiteral("Sending (%1)").arg(essenceList(named));
}

Receiving receiving(const QVector<EndpointResource> &receivers, const QString &receiverId)
{
    Receiving result;
    // As for a patch, an id never overrides the format.
    const EndpointResource *receiver = chosen(receivers, receiverId);
    if (!receiver || receiver->essence != Essence::Video)
        return result;
    result.hasVideoReceiver = true;

    // The order matters: the chosen receiver, then audio, then data, because the first active
    // member that names a sender supplies senderId.
    QList<const EndpointResource *> device {receiver};
    for (const Essence essence : {Essence::Audio, Essence::Data}) {
        for (const EndpointResource &other : receivers) {
            if (other.essence == essence && EndpointRules::belongsWith(*receiver, other))
                device.append(&other);
        }
    }
    for (const EndpointResource *member : qAsConst(device)) {
        if (!member->active)
            continue;
        result.active = true;
        // Recorded even with an empty sender id. With video idle, audio on "a1" and data on "d1",
        // the essences become (1, "a1") and (2, "d1"), and senderId is "a1".
        result.essences.append({int(member->essence), member->subscribedId});
        if (result.senderId.isEmpty())
            result.senderId = member->subscribedId;
    }
    return result;
}

QString receivingText(const Receiving &receiving, const QVector<EndpointResource> &senders,
                      const QString &nodeLabel)
{
    const EndpointResource *lead = EndpointResources::find(senders, receiving.senderId);
    if (!lead)
        return receivingTextWithoutSender(receiving);

    QList<bool> named {false, false, false};
    for (const auto &essence : receiving.essences) {
        const EndpointResource *sender = EndpointResources::find(senders, essence.second);
        // An essence taken from a sender unrelated to the lead is left out, since the line names
        // only the lead: video from the lead and audio from a stranger reads "(video)".
        if (essence.second == receiving.senderId
            || (sender && EndpointRules::belongsWith(*lead, *sender)))
            named[essence.first] = true;
    }
    const QString label = lead->label.isEmpty() ? receiving.senderId : lead->label;
    // One arg() call with three strings substitutes in a single pass, so a label that itself
    // contains "%2" stays as it is.
    return QStringLiteral("Receiving %1 from %2 (%3)").arg(label, nodeLabel, essenceList(named));
}

QString receivingTextWithoutSender(const Receiving &receiving)
{
    if (!receiving.hasVideoReceiver)
        return QStringLiteral("No video receiver on this node");
    if (!receiving.active)
        return QStringLiteral("Not receiving");
    // Active, yet no receiver names its sender: the essences are all there is to show.
    if (receiving.senderId.isEmpty()) {
        QList<bool> named {false, false, false};
        for (const auto &essence : receiving.essences)
            named[essence.first] = true;
        return QStringLiteral("Receiving from a sender that is not named (%1)")
            .arg(essenceList(named));
    }
    return QStringLiteral("Receiving from an unknown sender %1").arg(receiving.senderId);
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
