/*
 * Works through a queue of devices with a bounded number open at once. A device is opened with one
 * bulk request, whose answer either settles its receivers or leads to one PATCH for each; both
 * ways end in deviceDone(), which frees the slot and opens the next. The list, nextDevice and
 * devicesOpen carry the run from answer to answer, so begin() must come first and end() after the
 * last add().
 */
#include "nmos/receiverstager.h"

#include "nmos/connectionbase.h"
#include "nmos/httpfailure.h"
#include "nmos/nmoslogging.h"

#include <QJsonDocument>

#include <algorithm>
#include <memory>

ReceiverStager::ReceiverStager(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), manager(manager)
{
}

void ReceiverStager::setConcurrency(int devices)
{
    // With no slot, startNext() would open nothing and the run would never finish.
    concurrency = std::max(1, devices);
}

void ReceiverStager::begin()
{
    Q_ASSERT(!running);
    devices.clear();
    nextDevice = 0;
    devicesOpen = 0;
    requests = 0;
    failed.clear();
    running = true;
    ended = false;
}

void ReceiverStager::add(const Device &device)
{
    Q_ASSERT(running && !ended);
    // Only the devices not yet asked move; those asked keep their index.
    const auto waiting = devices.begin() + nextDevice;
    // upper_bound goes past equal ranks, which keeps their order: with 0, 2, 2 waiting, a 1 lands
    // after the 0 and a 2 at the end.
    devices.insert(
        std::upper_bound(waiting, devices.end(), device.rank,
                         [](int rank, const Device &queued) { return rank < queued.rank; }),
        device);
    startNext();
}

void ReceiverStager::end()
{
    Q_ASSERT(running && !ended);
    ended = true;
    // No answer is awaited here, so nothing else would call finishIfDone().
    if (devicesOpen == 0) {
        // finished() comes from the event loop, as it does after requests.
        QMetaObject::invokeMethod(this, &ReceiverStager::finishIfDone, Qt::QueuedConnection);
    }
}

void ReceiverStager::start(const QList<Device> &toStage)
{
    begin();
    for (const Device &device : toStage)
        add(device);
    end();
}

void ReceiverStager::startNext()
{
    while (devicesOpen < concurrency && nextDevice < devices.size()) {
        const int device = nextDevice++;
        // A device without entries takes no slot; patchSingly() relies on this, as its countdown
        // would have no answer to end it.
        if (devices.at(device).entries.isEmpty())
            continue;
        ++devicesOpen;
        postBulk(device);
    }
}

void ReceiverStager::postBulk(int device)
{
    const QUrl url = ConnectionBase::bulkReceiversUrl(devices.at(device).connectionApi);
    ++requests;
    NmosReply *reply
        = NmosReply::post(manager, url, BulkAnswer::request(devices.at(device).entries),
                          NmosReply::documentLimit, this);
    connect(reply, &NmosReply::finished, this,
            [this, device, url](const NmosReply::Result &result) {
                onBulkAnswer(device, url, result);
            });
}

void ReceiverStager::onBulkAnswer(int device, const QUrl &url, const NmosReply::Result &result)
{
    if (BulkAnswer::meansNoBulk(result.httpStatus)) {
        qCInfo(lcNmos).noquote() << "No bulk interface at" << url.toString() << "- HTTP status"
                                 << result.httpStatus << "; patching one by one";
        // The device keeps its slot through the single patches, so deviceDone() is not called
        // here.
        patchSingly(device);
        return;
    }
    const QList<BulkAnswer::Entry> &entries = devices.at(device).entries;
    const BulkAnswer::Reading reading = BulkAnswer::read(result, url, entries);
    for (const BulkAnswer::Entry &entry : entries)
        settle(entry.receiverId,
               reading.wholeFailure.isEmpty() ? reading.failures.value(entry.receiverId)
                                              : reading.wholeFailure);
    deviceDone();
}

void ReceiverStager::patchSingly(int device)
{
    const Device &target = devices.at(device);
    // Shared by the handlers of this device's patches, so the last answer frees the slot, in
    // whatever order they come. All are sent at once: the concurrency bounds devices, not
    // requests.
    auto open = std::make_shared<int>(target.entries.size());
    for (const BulkAnswer::Entry &entry : target.entries) {
        const QUrl url
            = ConnectionBase::endpointUrl(target.connectionApi, QLatin1String("receivers"),
                                          entry.receiverId, QLatin1String("staged"));
        ++requests;
        NmosReply *reply = NmosReply::patch(
            manager, url, QJsonDocument(entry.params).toJson(QJsonDocument::Compact),
            NmosReply::documentLimit, this);
        const QString id = entry.receiverId;
        connect(reply, &NmosReply::finished, this,
                [this, url, id, open](const NmosReply::Result &result) {
                    settle(id, replyFailureText(result, url));
                    if (--*open == 0)
                        deviceDone();
                });
    }
}

void ReceiverStager::settle(const QString &receiverId, const QString &failure)
{
    if (!failure.isEmpty())
        failed.insert(receiverId, failure);
    emit receiverDone(receiverId, failure);
}

void ReceiverStager::deviceDone()
{
    --devicesOpen;
    // Must precede finishIfDone(): only startNext() moves nextDevice past waiting devices without
    // entries, and the run cannot end while one is left.
    startNext();
    finishIfDone();
}

void ReceiverStager::finishIfDone()
{
    if (!running || !ended || devicesOpen > 0 || nextDevice < devices.size())
        return;
    // Cleared before the signal so that a slot of finished() can begin the next run.
    running = false;
    emit finished();
}
