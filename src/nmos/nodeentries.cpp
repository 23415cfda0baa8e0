#include "nmos/nodeentries.h"

#include "nmos/nmosapi.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

namespace {

const QString videoUrn = QStringLiteral("urn:x-nmos:format:video");

QString text(const QJsonValue &resource, const char *key)
{
    return resource.toObject().value(QLatin1String(key)).toString();
}

// A format matches only as a JSON string equal to the URN.
bool isVideo(const QJsonValue &resource)
{
    const QJsonValue format = resource.toObject().value(QLatin1String("format"));
    return format.isString() && format.toString() == videoUrn;
}

QString displayText(const QString &nodeName, const QString &shownAddress, const QString &label)
{
    return nodeName + QLatin1String(" (") + NmosApi::displayAddress(shownAddress) + QLatin1Char('-')
        + label + QLatin1Char(')');
}

} // namespace

namespace NodeEntries {

QList<SenderConnection> videoSenders(const QJsonArray &flows, const QJsonArray &senders,
                                     const QString &address, const QString &nodeName,
                                     const QString &shownAddress)
{
    QSet<QString> videoFlowIds;
    for (const QJsonValue &flow : flows) {
        if (isVideo(flow))
            videoFlowIds.insert(text(flow, "id"));
    }

    QList<SenderConnection> connections;
    QSet<QString> usedLabels;
    for (const QJsonValue &sender : senders) {
        if (!videoFlowIds.contains(text(sender, "flow_id")))
            continue;
        const QString label = text(sender, "label");
        if (label.isEmpty() || usedLabels.contains(label))
            continue;
        usedLabels.insert(label);
        connections.append({text(sender, "id"), label, text(sender, "manifest_href"), address,
                            displayText(nodeName, shownAddress, label)});
    }
    return connections;
}

QList<ReceiverConnection> videoReceivers(const QJsonArray &receivers, const QString &address,
                                         const QString &nodeName, const QString &shownAddress)
{
    QList<ReceiverConnection> connections;
    QSet<QString> usedLabels;
    for (const QJsonValue &receiver : receivers) {
        const QString label = text(receiver, "label");
        if (label.isEmpty() || usedLabels.contains(label))
            continue;
        usedLabels.insert(label);
        if (isVideo(receiver))
            connections.append(
                {text(receiver, "id"), label, address, displayText(nodeName, shownAddress, label)});
    }
    return connections;
}

} // namespace NodeEntries
