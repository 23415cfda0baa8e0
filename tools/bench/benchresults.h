#pragma once

#include <algorithm>

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One simulated plant: N nodes, each with E video senders and E video receivers (and as
// many audio and data ones), optionally one of them slow.
struct PlantLayout
{
    QString name; // as printed, e.g. "500 x 8"
    QString prefix; // of the node labels
    int nodes = 1;
    int endpoints = 1;
    int slowNode = 0; // 1-based; 0: none
    int slowDelayMs = 0;
    int timeoutS = 60;
    int announceOverS = 0; // 0: every node at once
};

struct PlantResult
{
    int listed = 0;
    int expected = 0;
    bool complete = false;
    QString note;
    double lastEntryS = -1; // the last entry listed, complete or not
    double floorS = 0;
    int announced = 0;
    double largestGapMs = 0;
    double peakRssMb = 0;
    int peakDescriptors = 0;
    double requestsPerNode = 0;
    int maxRequestsPerNode = 0;
    // With a slow node.
    double slowListedS = -1;
    double othersLastS = -1;
    int slowRequestsWhileOthersPending = 0;
    double longestHoldS = 0; // from one of its requests to the next entry of another node
};

// A plant listed through the simulator's registry (Query API and WebSocket subscriptions)
// rather than discovered node by node.
struct RegistryPlantLayout
{
    QString name; // as printed, e.g. "5,000 x 8"
    QString prefix;
    int nodes = 1;
    int endpoints = 1;
    int pageLimit = 1000; // the registry's most resources per page
    int timeoutS = 60;
    // The changes are made once the window has caught up with the listing and the sync
    // grains: when the GUI thread has gone this long without a stall.
    int quietMs = 3000;
    // Only up to the settled figures: the memory rows open neither the plant window nor
    // make the changes.
    bool untilSettled = false;
};

struct RegistryPlantResult
{
    int listed = 0;
    int expected = 0;
    bool complete = false;
    QString note;
    double startS = -1; // the simulator's start, until its registry answered
    double lastEntryS = -1; // from the window's creation with the registry set
    // From the window's creation until the GUI thread's last stall before the changes.
    double settledS = -1;
    // The largest GUI gaps: while listing, from then until the GUI thread settled, while the
    // two entries are chosen (the window asks their nodes), from the outside patch until it shows,
    // and while the new node is listed.
    double listingGapMs = 0;
    double settlingGapMs = 0; // from the last entry until settled
    double choosingGapMs = 0;
    double patchGapMs = 0;
    double nodeGapMs = 0;
    double largestGapMs = 0; // over the whole plant
    double peakRssMb = 0;
    // Before the window was made, and once it had settled; the peak until then (before the
    // plant window is opened).
    double startRssMb = 0;
    double settledRssMb = -1;
    double settledPeakRssMb = -1;
    // What the window reads of the registry: nodes, devices, senders, receivers and flows.
    qint64 resources = 0;
    int peakDescriptors = 0;
    // A receiver patched through its node's Connection API, not through the window.
    double patchShownMs = -1;
    QString patchNote;
    // A node added to the running plant.
    double nodeShownMs = -1;
    QString nodeNote;
    // The plant window, opened once the window has settled: from the press until every
    // receiver and sender is a row and the window has painted; the slowest of a few filter
    // keystrokes, repaint included; the resident memory it added; the largest GUI gap from
    // the press until the rows were shown.
    int plantReceiverRows = 0;
    int plantSenderRows = 0;
    int expectedReceivers = 0;
    double plantShownMs = -1;
    double filterKeystrokeMs = -1;
    double plantAddedMb = 0;
    double plantOpenGapMs = 0;
    QString plantNote;
};

struct ConnectResult
{
    QString name;
    int delayMs = 0;
    double wallMs = -1;
    int requests = 0;
    int entriesAtClick = -1; // with discovery going on
    QString note;
};

// Process start to one program's first frame, medians.
struct FirstFrameTimes
{
    double paintingMs = -1; // the window's own first paint event
    double shownMs = -1; // that frame done, children and all
};

struct StartupResult
{
    FirstFrameTimes window;
    FirstFrameTimes sameLook; // the yardstick: the window's look without its logic
    FirstFrameTimes minimal; // an empty QMainWindow, for information
    int runs = 0;
};

// A salvo recalled from the plant window: its routes on the first receiverDevices nodes' video
// receivers, their senders the video senders of the next senderNodes nodes.
struct SalvoLayout
{
    QString name; // as printed
    int nodes = 500;
    int endpoints = 8;
    int receiverDevices = 125;
    int senderNodes = 16;
    // Before each of every node's replies: a real device's answer, over its network and its
    // own handling, without which the one simulator process answering every node on one
    // thread sets the pace instead of the devices answering side by side.
    int delayMs = 10;
    int processes = 4; // simulator processes, the nodes dealt out among them
    bool goals = true; // false: its figures are shown for information
};

struct SalvoResult
{
    int routes = 0;
    int distinctSenders = 0;
    int concurrency = 0; // receiver devices asked at once
    double bulkRoundTripMs = -1; // one device's bulk request alone, median, delay included
    double recallMs = -1; // from the press until every device has answered
    int stagingRequests = 0; // POSTs and PATCHes the nodes logged meanwhile
    int sdpRequests = 0; // senders' SDP reads meanwhile
    double sdpReadMs = -1; // from the press until the last was answered
    // Other requests meanwhile: the plant window's own reads of the nodes, each node again
    // every NodePlantSource::periodMs.
    int otherRequests = 0;
    double guiGapMs = -1;
    // The simulator's CPU time over the recall: it handles every device on one thread.
    double simulatorCpuMs = -1;
    double applicationCpuMs = -1; // the window's, over the recall
    int failedRoutes = 0;
    QString note;
};

// The salvo's floor: the devices asked a few at a time, one request each, each answering
// after the injected delay and a round trip.
inline double salvoRoundTripMs(const SalvoLayout &layout, double roundTripMs)
{
    return layout.delayMs + roundTripMs;
}
inline double salvoFloorMs(const SalvoLayout &layout, const SalvoResult &result, double roundTripMs)
{
    return double(layout.receiverDevices) / std::max(1, result.concurrency)
        * salvoRoundTripMs(layout, roundTripMs);
}

// A hostile registry: grains at full speed about a chosen node, and an endless page.
struct HostileRegistryResult
{
    // Requests the node of the receiver row's entry logged a second, while grains about it
    // came as fast as the window took them.
    double stormRequestsPerS = -1;
    double stormSeconds = 0;
    // Between two of those requests, as the node logged them.
    double stormShortestGapMs = -1;
    QString stormNote;
    // Bytes the listing's process read (/proc/self/io rchar) from the request until the
    // refusal, and the limit.
    qint64 endlessBytes = -1;
    qint64 endlessLimit = 0;
    double endlessMs = -1;
    QString endlessMessage;
    QString endlessNote;
};

// Everything one run measured; a part that was not run stays empty.
struct RunResults
{
    double roundTripMs = 0;
    int concurrency = 1;
    std::optional<StartupResult> startup;
    QList<QPair<PlantLayout, PlantResult>> plants;
    QList<ConnectResult> connects;
    QList<QPair<RegistryPlantLayout, RegistryPlantResult>> registries;
    std::optional<HostileRegistryResult> hostile;
    QList<QPair<SalvoLayout, SalvoResult>> salvos;
};
