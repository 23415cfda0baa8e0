#include "app/connectworkflow.h"

#include "app/endpointchoice.h"
#include "app/failuretext.h"
#include "nmos/nmosclient.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

namespace {

// One further essence of the video sender's device and the receiver of that essence on the
// video receiver's device.
struct Essence
{
    int kind;
    QString senderId;
    QString receiverId;
    QString failureText; // "Patch failed on audio:\n%1\n"
};

// The receiver of one essence and what stages it, or the report line of why there is none;
// both empty when either device lacks the essence: another device's endpoints are never
// touched. Each essence keeps its own error text, so a line never carries another's failure.
struct Prepared
{
    NmosClient::ReceiverInfo receiver;
    QJsonObject body;
    QString line;
};

Prepared prepareEssence(NmosClient &client, const EndpointChoice &tx, const EndpointChoice &rx,
                        const Essence &essence)
{
    Prepared prepared;
    if (essence.senderId.isEmpty() || essence.receiverId.isEmpty())
        return prepared;
    NmosClient::SenderInfo sender;
    QString cause;
    if (!client.findSender(tx.nodeAddress, essence.kind, sender, essence.senderId, &cause)) {
        if (!cause.isEmpty())
            prepared.line = essence.failureText.arg(tx.nodeAddress + QLatin1String(": ") + cause);
        return prepared;
    }
    if (!client.findReceiver(rx.nodeAddress, essence.kind, prepared.receiver, essence.receiverId,
                             &cause)) {
        if (!cause.isEmpty())
            prepared.line = essence.failureText.arg(rx.nodeAddress + QLatin1String(": ") + cause);
        return prepared;
    }
    tx.controlInto(sender);
    rx.controlInto(prepared.receiver);
    QString error;
    if (!client.receiverPatchBody(sender, prepared.body, &error))
        prepared.line = essence.failureText.arg(error);
    return prepared;
}

// Patches one prepared essence on its own. Returns the report line, empty when it worked or
// there was nothing to patch.
QString stagePrepared(NmosClient &client, const Prepared &prepared, const Essence &essence)
{
    if (prepared.body.isEmpty())
        return prepared.line;
    QString error;
    if (client.stageReceiver(prepared.receiver, prepared.body, &error))
        return {};
    return essence.failureText.arg(error);
}

PatchReport reportOf(const QString &report)
{
    if (report.isEmpty())
        return {};
    return {PatchReport::Information, report};
}

// Starts reading the manifest of each sender a patch below carries, so that the patches wait
// for answers already on their way.
void prefetchSdps(NmosClient &client, const EndpointChoice &tx,
                  const NmosClient::SenderInfo &videoSender,
                  const NmosClient::ReceiverInfo &videoReceiver)
{
    client.prefetchSenderSdp(videoSender);
    const std::pair<int, bool> essences[]
        = {{NmosClient::Audio, !videoReceiver.audioReceiverId.isEmpty()},
           {NmosClient::Data, !videoReceiver.dataReceiverId.isEmpty()}};
    for (const auto &[kind, received] : essences) {
        const QString &senderId
            = kind == NmosClient::Audio ? videoSender.audioSenderId : videoSender.dataSenderId;
        NmosClient::SenderInfo sender;
        if (received && !senderId.isEmpty()
            && client.findSender(tx.nodeAddress, kind, sender, senderId))
            client.prefetchSenderSdp(sender);
    }
}

} // namespace

QString ConnectWorkflow::notControllable()
{
    return tr("The receiver is not controllable.");
}

PatchReport ConnectWorkflow::run(const EndpointChoice &tx, const EndpointChoice &rx)
{
    const QString noSender = tr("No video sender found on transmitter node.");
    const QString noReceiver = tr("No video receiver found on receiver node.");
    const QString videoFailure = tr("Patch failed on video:\n%1");
    const auto warn = [](const QString &text) { return PatchReport {PatchReport::Warning, text}; };

    // A box that names no node sends nothing anywhere.
    if (!tx.problem().isEmpty())
        return warn(withProblem(noSender, tx.problem()));
    if (!rx.problem().isEmpty())
        return warn(withProblem(noReceiver, rx.problem()));

    const NmosClient::ListCache listsOnce(client);
    // The look-ups below read these lists and whether the receiver's device takes bulk
    // requests: asked for together, their round trips overlap.
    client.prefetchSenderLists(tx.nodeAddress);
    client.prefetchReceiverLists(rx.nodeAddress);
    NmosClient::ReceiverInfo rxDevice;
    rxDevice.address = rx.nodeAddress;
    rxDevice.connectionApi = rx.connectionApi;
    client.prefetchConnectionApi(rxDevice);
    QString cause;
    NmosClient::SenderInfo videoSender;
    if (!client.findSender(tx.nodeAddress, NmosClient::Video, videoSender, tx.resourceId, &cause))
        return warn(withCause(noSender, tx.nodeAddress, cause));
    NmosClient::ReceiverInfo videoReceiver;
    if (!client.findReceiver(rx.nodeAddress, NmosClient::Video, videoReceiver, rx.resourceId,
                             &cause))
        return warn(withCause(noReceiver, rx.nodeAddress, cause));
    tx.controlInto(videoSender);
    rx.controlInto(videoReceiver);
    // Nothing goes to a Connection API nobody advertised.
    if (!videoReceiver.connectionProblem.isEmpty())
        return warn(withCause(notControllable(), rx.nodeAddress, videoReceiver.connectionProblem));
    QString txSiblingsCause;
    QString rxSiblingsCause;
    client.findSenderSiblings(videoSender, &txSiblingsCause);
    client.findReceiverSiblings(videoReceiver, &rxSiblingsCause);
    prefetchSdps(client, tx, videoSender, videoReceiver);

    // Video decides: without it, audio and data are not attempted.
    QString videoError;
    QJsonObject videoBody;
    if (!client.receiverPatchBody(videoSender, videoBody, &videoError))
        return {PatchReport::Critical, videoFailure.arg(videoError)};

    QString report;
    if (!txSiblingsCause.isEmpty())
        report += tr("Audio and ancillary not looked up:\n%1: %2\n")
                      .arg(tx.nodeAddress, txSiblingsCause);
    if (!rxSiblingsCause.isEmpty())
        report += tr("Audio and ancillary not looked up:\n%1: %2\n")
                      .arg(rx.nodeAddress, rxSiblingsCause);
    const Essence essences[]
        = {{NmosClient::Audio, videoSender.audioSenderId, videoReceiver.audioReceiverId,
            tr("Patch failed on audio:\n%1\n")},
           {NmosClient::Data, videoSender.dataSenderId, videoReceiver.dataReceiverId,
            tr("Patch failed on ancillary:\n%1\n")}};

    if (!client.offersBulk(videoReceiver)) {
        if (!client.stageReceiver(videoReceiver, videoBody, &videoError))
            return {PatchReport::Critical, videoFailure.arg(videoError)};
        for (const Essence &essence : essences)
            report += stagePrepared(client, prepareEssence(client, tx, rx, essence), essence);
        return reportOf(report);
    }

    // The device's receivers in one request: each essence prepared first, each answered on
    // its own line.
    QList<Prepared> further;
    QList<BulkAnswer::Entry> patches {{videoReceiver.id, videoBody}};
    for (const Essence &essence : essences) {
        further.append(prepareEssence(client, tx, rx, essence));
        if (!further.last().body.isEmpty())
            patches.append({further.last().receiver.id, further.last().body});
    }
    QHash<QString, QString> failures;
    QString bulkError;
    bool unsupported = false;
    if (!client.bulkStageReceivers(videoReceiver, patches, &failures, &bulkError, &unsupported)) {
        if (unsupported) {
            if (!client.stageReceiver(videoReceiver, videoBody, &videoError))
                return {PatchReport::Critical, videoFailure.arg(videoError)};
            for (int i = 0; i < further.size(); ++i)
                report += stagePrepared(client, further.at(i), essences[i]);
            return reportOf(report);
        }
        for (const BulkAnswer::Entry &patch : qAsConst(patches))
            failures.insert(patch.receiverId, bulkError);
    }
    for (int i = 0; i < further.size(); ++i) {
        const Prepared &essence = further.at(i);
        if (essence.body.isEmpty())
            report += essence.line;
        else if (failures.contains(essence.receiver.id))
            report += essences[i].failureText.arg(failures.value(essence.receiver.id));
    }
    // Video still decides what kind of message it is; the others went with it.
    if (failures.contains(videoReceiver.id)) {
        const QString video = videoFailure.arg(failures.value(videoReceiver.id));
        return {PatchReport::Critical,
                report.isEmpty() ? video : video + QLatin1Char('\n') + report};
    }
    return reportOf(report);
}
