#include "app/connectworkflow.h"

#include "app/endpointchoice.h"
#include "app/failuretext.h"
#include "nmos/nmosclient.h"

namespace {

// Patches the sender of one further essence of the video sender's device to the receiver of
// that essence on the video receiver's device. Returns the report line, or an empty text when
// the patch worked or either device lacks the essence: another device's endpoints are never
// touched. Each essence keeps its own error text, so a line never carries another's failure.
QString connectEssence(NmosClient &client, const EndpointChoice &tx, const EndpointChoice &rx,
                       int kind, const QString &senderId, const QString &receiverId,
                       const QString &failureText)
{
    if (senderId.isEmpty() || receiverId.isEmpty())
        return {};
    NmosClient::SenderInfo sender;
    QString cause;
    if (!client.findSender(tx.nodeAddress, kind, sender, senderId, &cause))
        return cause.isEmpty() ? QString()
                               : failureText.arg(tx.nodeAddress + QLatin1String(": ") + cause);
    NmosClient::ReceiverInfo receiver;
    if (!client.findReceiver(rx.nodeAddress, kind, receiver, receiverId, &cause))
        return cause.isEmpty() ? QString()
                               : failureText.arg(rx.nodeAddress + QLatin1String(": ") + cause);
    // The siblings belong to the same devices, controlled where the chosen entries' are.
    if (sender.connectionApi.isEmpty())
        sender.connectionApi = tx.connectionApi;
    if (receiver.connectionApi.isEmpty())
        receiver.connectionApi = rx.connectionApi;
    QString error;
    if (client.patchReceiver(sender, receiver, &error))
        return {};
    return failureText.arg(error);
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

PatchReport ConnectWorkflow::run(const EndpointChoice &tx, const EndpointChoice &rx)
{
    const QString noSender = tr("No video sender found on transmitter node.");
    const QString noReceiver = tr("No video receiver found on receiver node.");
    const auto warn = [](const QString &text) { return PatchReport {PatchReport::Warning, text}; };

    // A box that names no node sends nothing anywhere.
    if (!tx.problem().isEmpty())
        return warn(withProblem(noSender, tx.problem()));
    if (!rx.problem().isEmpty())
        return warn(withProblem(noReceiver, rx.problem()));

    const NmosClient::ListCache listsOnce(client);
    // The look-ups below read these lists: asked for together, their round trips overlap.
    client.prefetchSenderLists(tx.nodeAddress);
    client.prefetchReceiverLists(rx.nodeAddress);
    QString cause;
    NmosClient::SenderInfo videoSender;
    if (!client.findSender(tx.nodeAddress, NmosClient::Video, videoSender, tx.resourceId, &cause))
        return warn(withCause(noSender, tx.nodeAddress, cause));
    NmosClient::ReceiverInfo videoReceiver;
    if (!client.findReceiver(rx.nodeAddress, NmosClient::Video, videoReceiver, rx.resourceId,
                             &cause))
        return warn(withCause(noReceiver, rx.nodeAddress, cause));
    videoSender.connectionApi = tx.connectionApi;
    videoReceiver.connectionApi = rx.connectionApi;
    QString txSiblingsCause;
    QString rxSiblingsCause;
    client.findSenderSiblings(videoSender, &txSiblingsCause);
    client.findReceiverSiblings(videoReceiver, &rxSiblingsCause);
    prefetchSdps(client, tx, videoSender, videoReceiver);

    // Video decides: without it, audio and data are not attempted.
    QString videoError;
    if (!client.patchReceiver(videoSender, videoReceiver, &videoError))
        return {PatchReport::Critical, tr("Patch failed on video:\n%1").arg(videoError)};

    QString report;
    if (!txSiblingsCause.isEmpty())
        report += tr("Audio and ancillary not looked up:\n%1: %2\n")
                      .arg(tx.nodeAddress, txSiblingsCause);
    if (!rxSiblingsCause.isEmpty())
        report += tr("Audio and ancillary not looked up:\n%1: %2\n")
                      .arg(rx.nodeAddress, rxSiblingsCause);
    report += connectEssence(client, tx, rx, NmosClient::Audio, videoSender.audioSenderId,
                             videoReceiver.audioReceiverId, tr("Patch failed on audio:\n%1\n"));
    report += connectEssence(client, tx, rx, NmosClient::Data, videoSender.dataSenderId,
                             videoReceiver.dataReceiverId, tr("Patch failed on ancillary:\n%1\n"));
    if (report.isEmpty())
        return {};
    return {PatchReport::Information, report};
}
