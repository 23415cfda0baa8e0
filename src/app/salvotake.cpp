/*
 * Runs one take as a chain of callbacks. start() groups the routes by device and queues the SDPs;
 * onSdp() counts down what each device still awaits, and stageDevice() hands a ready device to the
 * stager. The stager's answers set the route states, and afterStaging() then ends an immediate
 * take or arms the timer of a timed one. When the timer fires, readActive() compares each route
 * still staged with its receiver's /active. finishIfSettled() is called wherever the take may have
 * come to rest and alone emits finished().
 */
#include "app/salvotake.h"

#include "nmos/connectionbase.h"
#include "nmos/httpfailure.h"
#include "nmos/receiverstager.h"
#include "nmos/stagedparams.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

QString SalvoTake::activationText(const TaiTime &at)
{
    return at.toUtc().toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

SalvoTake::SalvoTake(QNetworkAccessManager *manager, const QString &salvoName,
                     const SalvoCheck &check, std::optional<TaiTime> at, QObject *parent)
    : QObject(parent), manager(manager), salvoName(salvoName), at(at),
      stager(new ReceiverStager(manager, this)), instantTimer(new QTimer(this))
{
    // Failed routes stay in the list, so a route's index is the same here as in check.routes.
    list.reserve(check.routes.size());
    for (const SalvoCheck::Route &checked : check.routes) {
        Route route {checked, State::Sending, {}};
        if (!checked.failure.isEmpty()) {
            route.state = State::Failed;
            route.detail = tr("not taken, %1").arg(checked.failure);
        }
        // list.size() is the index the route gets from the append below. Failed routes are left
        // out, so no answer of the stager can change them.
        if (checked.failure.isEmpty())
            byReceiver.insert(checked.route.receiverId, list.size());
        list.append(route);
    }
    instantTimer->setSingleShot(true);
    connect(instantTimer, &QTimer::timeout, this, &SalvoTake::readActive);
}

SalvoTake::~SalvoTake() = default;

void SalvoTake::setConcurrency(int devices)
{
    stager->setConcurrency(devices);
}

bool SalvoTake::canCancel() const
{
    // An immediate take never qualifies, nor does one whose cancel is still running or that has no
    // staged route left.
    return at && stagingDone && !cancelling && !done
        && std::any_of(list.cbegin(), list.cend(),
                       [](const Route &route) { return route.state == State::Staged; });
}

int SalvoTake::requestsSent() const
{
    // The stager's count is added live only while it runs. After each run, staging or cancel, it
    // is moved into otherRequests, because the same stager serves both.
    return otherRequests + (stager->isRunning() ? stager->requestsSent() : 0);
}

void SalvoTake::start()
{
    // Maps a connection base to its index in devices. Routes on X, X and Y give device 0 with
    // routes 0 and 1, and device 1 with route 2.
    QHash<QUrl, int> deviceOf;
    for (int index = 0; index < list.size(); ++index) {
        const SalvoCheck::Route &checked = list.at(index).checked;
        if (list.at(index).state != State::Sending)
            continue;
        auto device = deviceOf.constFind(checked.connectionBase);
        if (device == deviceOf.constEnd()) {
            device = deviceOf.insert(checked.connectionBase, devices.size());
            devices.append({checked.connectionBase, {}, 0});
        }
        devices[*device].routes.append(index);
        if (checked.route.isOff() || checked.sdpUrl.isEmpty())
            continue;
        // A URL is queued only by the first route that needs it, so a sender feeding many
        // receivers is read once.
        QVector<int> &waiting = awaitedBy[checked.sdpUrl];
        if (waiting.isEmpty())
            sdpQueue.append(checked.sdpUrl);
        // Only a repeat directly after the same device is dropped. Routes on devices 0, 1, 0
        // sharing one SDP give the list 0, 1, 0; device 0 then awaits 2, and onSdp() takes off
        // both. The list and the counter must grow together, or a device would be staged early or
        // not at all.
        if (waiting.isEmpty() || waiting.constLast() != *device) {
            waiting.append(*device);
            ++devices[*device].sdpsAwaited;
        }
    }
    // Set before any device is staged, since stageDevice() counts it down to know which is the
    // last.
    devicesToStage = devices.size();
    // Connected for this run only: cancel() later puts other handlers on the same two signals.
    connect(stager, &ReceiverStager::receiverDone, this, &SalvoTake::onStaged);
    connect(stager, &ReceiverStager::finished, this, &SalvoTake::afterStaging);
    stager->begin();
    for (int device = 0; device < devices.size(); ++device) {
        if (devices.at(device).sdpsAwaited == 0)
            stageDevice(device);
    }
    if (devicesToStage == 0)
        stager->end();
    readMoreSdps();
}

void SalvoTake::readMoreSdps()
{
    // Called at the start and after each answer to refill the free places. With 100 SDPs queued,
    // 64 go out at once and the 65th when the first answer is in. The queue is not shortened;
    // nextSdp marks how far it has been read.
    while (openSdpReads < maxOpenSdpReads && nextSdp < sdpQueue.size()) {
        const QUrl url = sdpQueue.at(nextSdp++);
        ++openSdpReads;
        ++otherRequests;
        NmosReply *reply = NmosReply::get(manager, url, NmosReply::sdpLimit, this);
        connect(reply, &NmosReply::finished, this,
                [this, url](const NmosReply::Result &result) { onSdp(url, result); });
    }
}

void SalvoTake::onSdp(const QUrl &url, const NmosReply::Result &result)
{
    --openSdpReads;
    // The result is stored before the countdown below, because stageDevice() looks it up. A failed
    // read counts down as well, so the device's other routes are still sent.
    const QString failure = replyFailureText(result, url);
    if (failure.isEmpty())
        sdps.insert(url, QString::fromUtf8(result.body));
    else
        sdpFailures.insert(url, failure);
    // take() removes the entry as it returns it, so these devices are counted down once for this
    // URL.
    for (const int device : awaitedBy.take(url)) {
        if (--devices[device].sdpsAwaited == 0)
            stageDevice(device);
    }
    readMoreSdps();
}

void SalvoTake::stageDevice(int device)
{
    // One activation object serves all the device's routes; a timed take gives every device the
    // same instant.
    const QJsonObject activation
        = at ? StagedParams::scheduledActivation(*at) : StagedParams::immediateActivation();
    // Devices ready together are asked in the salvo's order, not in the order their SDPs
    // came in: one sender's SDP completes every device that takes it at once.
    ReceiverStager::Device staged {devices.at(device).connectionBase, {}, device};
    for (const int index : devices.at(device).routes) {
        const SalvoCheck::Route &checked = list.at(index).checked;
        QJsonObject params;
        if (checked.route.isOff()) {
            params = StagedParams::disconnect(activation);
        } else if (sdps.contains(checked.sdpUrl)) {
            params = StagedParams::connect(checked.route.senderId, sdps.value(checked.sdpUrl),
                                           activation);
        } else {
            set(index, State::Failed,
                tr("the sender's SDP was not read (%1)").arg(sdpFailures.value(checked.sdpUrl)));
            // Only this route fails; the device's remaining routes are still staged.
            continue;
        }
        staged.entries.append({checked.route.receiverId, params});
    }
    stager->add(staged);
    if (--devicesToStage == 0)
        stager->end();
}

void SalvoTake::onStaged(const QString &receiverId, const QString &failure)
{
    const int index = byReceiver.value(receiverId, -1);
    if (index < 0)
        return;
    if (!failure.isEmpty())
        set(index, State::Failed, failure);
    else
        set(index, at ? State::Staged : State::Activated, {});
}

void SalvoTake::afterStaging()
{
    // Without this, a cancel's answers would also reach onStaged() and afterStaging().
    disconnect(stager, nullptr, this, nullptr);
    otherRequests += stager->requestsSent();
    // Set before staged() is emitted, so a slot that asks canCancel() gets the right answer.
    stagingDone = true;
    emit staged();
    if (!at) {
        finishIfSettled();
        return;
    }
    const qint64 untilMs = QDateTime::currentDateTimeUtc().msecsTo(at->toUtc());
    // An instant 5 s ahead gives 6000 ms; one already 3 s past is clamped to 0 and gives 1000 ms.
    instantTimer->start(std::max<qint64>(0, untilMs) + activeReadDelayMs);
    // If no route was staged, the take ends here instead of waiting for the instant.
    finishIfSettled();
}

void SalvoTake::cancel()
{
    if (!canCancel())
        return;
    // Grouped afresh, since only routes still staged are cancelled. The local devices hides the
    // member of that name, which keeps the grouping of start().
    QHash<QUrl, int> deviceOf;
    QList<ReceiverStager::Device> devices;
    const QJsonObject params = StagedParams::cancelActivation();
    for (const Route &route : qAsConst(list)) {
        if (route.state != State::Staged)
            continue;
        const QUrl &base = route.checked.connectionBase;
        auto device = deviceOf.constFind(base);
        if (device == deviceOf.constEnd()) {
            device = deviceOf.insert(base, devices.size());
            devices.append({base, {}});
        }
        devices[*device].entries.append({route.checked.route.receiverId, params});
    }
    // Holds back both readActive() and finishIfSettled() until the last cancel is answered.
    cancelling = true;
    connect(stager, &ReceiverStager::receiverDone, this, &SalvoTake::onCancelled);
    connect(stager, &ReceiverStager::finished, this, [this] {
        disconnect(stager, nullptr, this, nullptr);
        otherRequests += stager->requestsSent();
        cancelling = false;
        // If the timer fired during the cancel, readActive() returned early and will not be called
        // again by it, so the read is made up for here.
        if (instantPassed)
            readActive();
        else
            finishIfSettled();
    });
    stager->start(devices);
}

void SalvoTake::onCancelled(const QString &receiverId, const QString &failure)
{
    const int index = byReceiver.value(receiverId, -1);
    if (index < 0)
        return;
    // A route whose cancel failed may still switch at the instant; its /active tells.
    if (failure.isEmpty())
        set(index, State::Cancelled, {});
    else
        set(index, State::Staged, tr("not cancelled, %1").arg(failure));
}

void SalvoTake::readActive()
{
    // Recorded before the early return, so that the end of a running cancel knows the read is due.
    instantPassed = true;
    // The cancel's answers come first; then what is still staged is read.
    if (cancelling)
        return;
    for (int index = 0; index < list.size(); ++index) {
        if (list.at(index).state != State::Staged)
            continue;
        const QUrl url = ConnectionBase::endpointUrl(
            list.at(index).checked.connectionBase, QLatin1String("receivers"),
            list.at(index).checked.route.receiverId, QLatin1String("active"));
        // Raised for each request, so finishIfSettled() waits until the last answer has brought it
        // back to 0.
        ++openActiveReads;
        ++otherRequests;
        NmosReply *reply = NmosReply::get(manager, url, NmosReply::documentLimit, this);
        connect(reply, &NmosReply::finished, this,
                [this, index, url](const NmosReply::Result &result) {
                    --openActiveReads;
                    onActive(index, url, result);
                    finishIfSettled();
                });
    }
    // Ends the take when the loop found nothing staged, as when every route was cancelled while
    // the timer fired.
    finishIfSettled();
}

void SalvoTake::onActive(int index, const QUrl &url, const NmosReply::Result &result)
{
    const QString failure = replyFailureText(result, url);
    if (!failure.isEmpty()) {
        set(index, State::Failed, tr("/active not read, %1").arg(failure));
        return;
    }
    const QJsonObject active = QJsonDocument::fromJson(result.body).object();
    const QString senderId = active.value(QLatin1String("sender_id")).toString();
    const bool enabled = active.value(QLatin1String("master_enable")).toBool();
    const SalvoRoute &route = list.at(index).checked.route;
    // An off route needs only master_enable false, whatever sender_id says. Any other needs it
    // true and its own sender: a receiver enabled with another sender's id is a failure, and that
    // id is shown.
    const bool switched = route.isOff() ? !enabled : enabled && senderId == route.senderId;
    QString shown;
    if (!enabled)
        shown = tr("off");
    else if (senderId == route.senderId)
        shown = route.senderLabel;
    else
        shown = senderId.isEmpty() ? tr("no sender") : senderId;
    const std::optional<TaiTime> time = TaiTime::parse(active.value(QLatin1String("activation"))
                                                           .toObject()
                                                           .value(QLatin1String("activation_time"))
                                                           .toString());
    // "since" is left out when /active carries no activation time that parses.
    const QString detail = time ? tr("/active: %1 since %2").arg(shown, activationText(*time))
                                : tr("/active: %1").arg(shown);
    set(index, switched ? State::Activated : State::Failed,
        switched ? detail : tr("did not switch, %1").arg(detail));
}

void SalvoTake::set(int index, State state, const QString &detail)
{
    // Every state change after construction comes through here, so routeChanged() follows each
    // one.
    list[index].state = state;
    list[index].detail = detail;
    emit routeChanged(index);
}

void SalvoTake::finishIfSettled()
{
    // The check of done keeps finished() to one emission, however often this is called.
    if (done || !stagingDone || cancelling || openActiveReads > 0)
        return;
    const bool waiting = std::any_of(list.cbegin(), list.cend(), [](const Route &route) {
        return route.state == State::Staged;
    });
    if (waiting)
        return; // until the instant has passed and /active is read
    // After a full cancel the timer is still running and would start a needless readActive().
    instantTimer->stop();
    done = true;
    emit finished();
}

QStringList SalvoTake::failureLines() const
{
    QStringList lines;
    for (const Route &route : list) {
        // Includes the routes that failed their check and were never sent.
        if (route.state != State::Failed)
            continue;
        const QString node
            = route.checked.nodeLabel.isEmpty() ? tr("node not known") : route.checked.nodeLabel;
        lines.append(tr("%1 (%2): %3").arg(route.checked.route.receiverLabel, node, route.detail));
    }
    return lines;
}

QString SalvoTake::stateText(State state)
{
    switch (state) {
    case State::Sending:
        return tr("sending");
    case State::Staged:
        return tr("staged");
    case State::Activated:
        return tr("activated");
    case State::Cancelled:
        return tr("cancelled");
    case State::Failed:
        return tr("failed");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new state is not handled.
    return {};
}
