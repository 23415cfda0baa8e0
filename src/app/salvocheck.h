#pragma once

#include "app/salvo.h"
#include "nmos/plantsnapshot.h"

#include <QCoreApplication>
#include <QString>
#include <QUrl>
#include <QVector>

// A salvo held against the plant before anything is sent: for each route, where its
// receiver is controlled and where its sender's SDP is read, or why the route cannot be
// taken (receiver or sender not known, not controllable, the receiver's caps rule out the
// sender's flow).
struct SalvoCheck
{
    Q_DECLARE_TR_FUNCTIONS(SalvoCheck)

public:
    struct Route
    {
        SalvoRoute route;
        QString nodeLabel; // the receiver's node, for the report
        QUrl connectionBase; // the receiver's device's Connection API, ending in "/"
        // Where the sender's SDP is read: its manifest_href, else its device's Connection
        // API transportfile. Empty for a route that switches the receiver off.
        QUrl sdpUrl;
        QString failure; // empty when the route can be taken
    };

    QVector<Route> routes;

    static SalvoCheck of(const PlantSnapshot &plant, const Salvo &salvo);

    int failureCount() const;
    // "<receiver> (<node>): <failure>" for every route that fails.
    QStringList failureLines() const;
};
