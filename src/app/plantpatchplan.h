#pragma once

#include "nmos/plantsnapshot.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// What a Connect or Disconnect from the plant window would do, computed from the plant before
// anything is sent: which selected receiver is staged where, which is refused and why, and
// which the receiver's caps rule out (the operator confirms or skips those).
struct PlantPatchPlan
{
    Q_DECLARE_TR_FUNCTIONS(PlantWindow)

public:
    struct Route
    {
        QString receiverId;
        QString receiverLabel;
        // Its device's Connection API (the base, ending in "/") and the receiver's staged
        // endpoint there.
        QUrl connectionBase;
        QUrl stagedUrl;
        // Why the receiver cannot be patched; empty when it can.
        QString refusal;
        // Why the receiver's caps rule out the sender's flow; empty when they do not.
        QString capsMismatch;
    };

    // Empty for a disconnect.
    QString senderId;
    QString senderLabel;
    QString manifestHref;
    QVector<Route> routes;
    // Why nothing can be done at all (no sender, no receiver selected).
    QString problem;

    // Each selected receiver staged with the sender.
    static PlantPatchPlan connect(const PlantSnapshot &plant, const QStringList &senderIds,
                                  const QStringList &receiverIds);
    // Each selected receiver switched off.
    static PlantPatchPlan disconnect(const PlantSnapshot &plant, const QStringList &receiverIds);
};
