#pragma once

#include "app/plantpatchplan.h"

#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QStringList>
#include <QVector>

class QNetworkAccessManager;

// Carries out a plan: the sender's SDP read once, then each receiver staged and activated at
// once (IS-05 "activate_immediate"), or, for a disconnect, switched off. The receivers of one
// device go in one POST /bulk/receivers where its Connection API lists "bulk/" (single
// PATCHes where it answers 404, 405 or 501), each on its own otherwise; the devices all at
// once. Refused routes and those the operator skipped are not sent. finished() comes once,
// from the event loop.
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
    using Routes = QVector<PlantPatchPlan::Route>;
    void stageAll(const QString &sdp);
    // One device's receivers: in bulk where its API offers it.
    void stageDevice(const Routes &routes);
    void stageBulk(const Routes &routes);
    void stageSingly(const Routes &routes);
    void routeFailed(const PlantPatchPlan::Route &route, const QUrl &url, const QString &cause);
    // Every route that would have been sent fails with the cause.
    void failAll(const QString &cause);
    void routeDone();

    QNetworkAccessManager *manager;
    PlantPatchPlan plan;
    Outcome outcome;
    int pending = 0;
    QByteArray body;
    QJsonObject params;
};

Q_DECLARE_METATYPE(PlantPatcher::Outcome)
