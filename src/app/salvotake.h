#pragma once

#include "app/salvocheck.h"
#include "nmos/nmosreply.h"
#include "nmos/taitime.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVector>

#include <optional>

class QNetworkAccessManager;
class QTimer;
class ReceiverStager;

// One recall of a salvo: each sender's SDP read once, and every route staged through its
// receiver's device (one bulk request a device where it offers bulk) as soon as the SDPs
// that device's routes need are in (devices ready together in the salvo's order), activated
// at once or at one TAI instant common to every
// route. A timed take can be cancelled until its instant;
// after it, each route's /active is read to show what it switched to. Routes that failed
// their check are carried as failed and never sent.
class SalvoTake : public QObject
{
    Q_OBJECT

public:
    enum class State { Sending, Staged, Activated, Cancelled, Failed };
    struct Route
    {
        SalvoCheck::Route checked;
        State state = State::Sending;
        // The failure, or what /active showed once the instant passed.
        QString detail;
    };

    // Past its instant, a take waits this long before reading /active: the devices' clocks
    // and ticks are not ours.
    static constexpr int activeReadDelayMs = 1000;
    // SDP reads open at once; the rest wait their turn, in the order the devices need them.
    static constexpr int maxOpenSdpReads = 64;

    // at: the instant of a timed take; nothing for an immediate one.
    SalvoTake(QNetworkAccessManager *manager, const QString &salvoName, const SalvoCheck &check,
              std::optional<TaiTime> at, QObject *parent = nullptr);
    ~SalvoTake() override;

    void setConcurrency(int devices);
    void start();
    // Stages "activation mode null" for every route staged and not yet activated. Only
    // once the routes are staged.
    void cancel();
    bool canCancel() const;

    const QString &name() const { return salvoName; }
    const std::optional<TaiTime> &instant() const { return at; }
    const QVector<Route> &routes() const { return list; }
    bool isFinished() const { return done; }
    // "<receiver> (<node>): <reason>" for each route that failed.
    QStringList failureLines() const;
    // Requests sent so far: SDP reads, staging, cancels, /active reads.
    int requestsSent() const;

    static QString stateText(State state);
    // An activation time as the operator reads it: local wall-clock time to the millisecond.
    static QString activationText(const TaiTime &at);

signals:
    void routeChanged(int index);
    // Every route staged or failed.
    void staged();
    // Nothing more will change.
    void finished();

private:
    // A receiver device's routes, staged once the SDPs they need are read or failed.
    struct Device
    {
        QUrl connectionBase;
        QVector<int> routes;
        int sdpsAwaited = 0;
    };

    void readMoreSdps();
    void onSdp(const QUrl &url, const NmosReply::Result &result);
    void stageDevice(int device);
    void onStaged(const QString &receiverId, const QString &failure);
    void onCancelled(const QString &receiverId, const QString &failure);
    void afterStaging();
    void readActive();
    void onActive(int index, const QUrl &url, const NmosReply::Result &result);
    void set(int index, State state, const QString &detail);
    void finishIfSettled();

    QNetworkAccessManager *manager;
    QString salvoName;
    std::optional<TaiTime> at;
    QVector<Route> list;
    QHash<QString, int> byReceiver;
    QHash<QUrl, QString> sdps;
    QHash<QUrl, QString> sdpFailures;
    QVector<Device> devices;
    // Devices still awaiting each SDP, by its URL.
    QHash<QUrl, QVector<int>> awaitedBy;
    QVector<QUrl> sdpQueue;
    int nextSdp = 0;
    int openSdpReads = 0;
    int devicesToStage = 0;
    ReceiverStager *stager;
    QTimer *instantTimer;
    int openActiveReads = 0;
    int otherRequests = 0;
    bool stagingDone = false;
    bool cancelling = false;
    bool instantPassed = false;
    bool done = false;
};
