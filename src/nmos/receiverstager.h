#pragma once

#include "nmos/bulkanswer.h"
#include "nmos/nmosreply.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// Stages many receivers through their devices' Connection APIs, a few devices at a time: one
// POST /bulk/receivers a device, as the IS-05 controller rules recommend, and single PATCHes
// of /staged for a device without the bulk interface (404, 405, 501). Nothing blocks.
class ReceiverStager : public QObject
{
    Q_OBJECT

public:
    struct Device
    {
        // The base of the device's Connection API, ending in "/" (ConnectionBase::of).
        QUrl connectionApi;
        QList<BulkAnswer::Entry> entries;
        // Devices waiting for a free slot are asked lowest rank first, those of one rank in
        // the order they were added.
        int rank = 0;
    };

    static constexpr int defaultConcurrency = 8;

    explicit ReceiverStager(QNetworkAccessManager *manager, QObject *parent = nullptr);

    // Devices asked at once; at least one.
    void setConcurrency(int devices);
    // A run: begin(), then devices as they are ready (asked at once while fewer than the
    // concurrency are open, else by rank), then end(); finished() follows once every receiver
    // has an outcome. One run at a time.
    void begin();
    void add(const Device &device);
    void end();
    // A run of devices all known at once.
    void start(const QList<Device> &devices);
    bool isRunning() const { return running; }

    // Each receiver that did not take its params, with the cause; after finished().
    const QHash<QString, QString> &failures() const { return failed; }
    int requestsSent() const { return requests; }

signals:
    // One per receiver, as its outcome is known; an empty failure: it took its params.
    void receiverDone(const QString &receiverId, const QString &failure);
    void finished();

private:
    void startNext();
    void postBulk(int device);
    void onBulkAnswer(int device, const QUrl &url, const NmosReply::Result &result);
    void patchSingly(int device);
    void settle(const QString &receiverId, const QString &failure);
    void deviceDone();
    void finishIfDone();

    QNetworkAccessManager *manager;
    int concurrency = defaultConcurrency;
    QList<Device> devices;
    int nextDevice = 0;
    int devicesOpen = 0;
    int requests = 0;
    bool running = false;
    bool ended = false;
    QHash<QString, QString> failed;
};
