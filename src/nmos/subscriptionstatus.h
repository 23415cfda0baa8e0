#pragma once

#include "nmos/endpointresource.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

// The status lines of the endpoint rows, from the "subscription" objects of the senders and
// receivers (IS-04 v1.3), which a node fills from its Connection API's active parameters
// (IS-05 v1.1 "Interoperability: IS-04", Identifying Active Connections), whether a node's
// own lists or a registry's resources tell them. The chosen endpoint is found as the patch
// workflows find it: by its id, or else the node's first video endpoint; audio and data
// count only where they go with the chosen endpoint (EndpointRules::belongsWith: its group,
// else its device).
namespace SubscriptionStatus {

// The transmitter row, from the node's senders.
QString sendingText(const QVector<EndpointResource> &senders, const QString &senderId);

// What the receiver row's device receives, from the node's receivers.
struct Receiving
{
    bool hasVideoReceiver = false;
    bool active = false; // any receiver of the device is
    // The sender named in the line: that of the chosen receiver when it is active, else of
    // the device's first active audio, then data receiver. Empty when none names one.
    QString senderId;
    // The essences (0 video, 1 audio, 2 data) active, each with the sender it is taken from.
    QList<QPair<int, QString>> essences;
};
Receiving receiving(const QVector<EndpointResource> &receivers, const QString &receiverId);

// The receiver row once the sender is found: "senders" are its node's, which tell the
// sender's label and device.
QString receivingText(const Receiving &receiving, const QVector<EndpointResource> &senders,
                      const QString &nodeLabel);
// The receiver row when no list tells the sender, or none is needed.
QString receivingTextWithoutSender(const Receiving &receiving);

QString notAnsweringText(const QString &cause);
// The line of a node whose Node API version reports no active subscriptions.
QString notReportedText(const QString &version);

} // namespace SubscriptionStatus
