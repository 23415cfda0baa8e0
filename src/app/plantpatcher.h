#pragma once

#include "app/plantpatchplan.h"

#include <QMetaType>
#include <QObject>
#include <QStringList>

class QNetworkAccessManager;
class ReceiverStager;

// Carries out a plan: the sender's SDP read once, then each receiver staged and activated at
// once (IS-05 "activate_immediate"), or, for a disconnect, switched off, through
// ReceiverStager: one bulk request per device where its Connection API has the bulk
// interface. Refused routes and those the operator skipped are not sent. finished() comes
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
    void staged();
    // Every route that would have been sent fails with the cause.
    void failAll(const QString &cause);

    QNetworkAccessManager *manager;
    PlantPatchPlan plan;
    ReceiverStager *stager;
    Outcome outcome;
};

Q_DECLARE_METATYPE(PlantPatcher::Outcome)
