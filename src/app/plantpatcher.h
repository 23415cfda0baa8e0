#pragma once

#include "app/plantpatchplan.h"

#include <QMetaType>
#include <QObject>
#include <QStringList>

class QNetworkAccessManager;

// Carries out a plan: the sender's SDP read once, then each receiver staged and activated at
// once (IS-05 "activate_immediate"), all receivers in parallel; or, for a disconnect, each
// switched off. Refused routes and those the operator skipped are not sent. finished() comes
// once, from the event loop.
class PlantPatcher : public QObject
{
    Q_OBJECT

public:
    struct Outcome
    {
        QStringList patched; // receiver labels
        QStringList failed; // "<label>: <why>"
        QStringList skipped; // "<label>: <why>"
    };

    PlantPatcher(QNetworkAccessManager *manager, const PlantPatchPlan &plan,
                 QObject *parent = nullptr);
    void start();

signals:
    void finished(const PlantPatcher::Outcome &outcome);

private:
    void stageAll(const QString &sdp);
    // Every route that would have been sent fails with the cause.
    void failAll(const QString &cause);
    void routeDone();

    QNetworkAccessManager *manager;
    PlantPatchPlan plan;
    Outcome outcome;
    int pending = 0;
};

Q_DECLARE_METATYPE(PlantPatcher::Outcome)
