#include "app/disconnectworkflow.h"

#include "app/connectworkflow.h"
#include "app/endpointchoice.h"
#include "app/failuretext.h"
#include "nmos/nmosclient.h"

namespace {

// Switches off the receiver of one further essence of the video receiver's device. Returns
// the report line, or an empty text when that worked or the device lacks the essence.
QString disconnectEssence(NmosClient &client, const EndpointChoice &rx, int kind,
                          const QString &receiverId, const QString &failureText)
{
    if (receiverId.isEmpty())
        return {};
    NmosClient::ReceiverInfo receiver;
    QString cause;
    if (!client.findReceiver(rx.nodeAddress, kind, receiver, receiverId, &cause))
        return cause.isEmpty() ? QString()
                               : failureText.arg(rx.nodeAddress + QLatin1String(": ") + cause);
    rx.controlInto(receiver);
    QString error;
    if (client.disableReceiver(receiver, &error))
        return {};
    return failureText.arg(error);
}

} // namespace

PatchReport DisconnectWorkflow::run(const EndpointChoice &rx)
{
    const QString noReceiver = tr("No video receiver found on receiver node.");
    if (!rx.problem().isEmpty())
        return {PatchReport::Warning, withProblem(noReceiver, rx.problem())};

    // The selected entry's receiver, not merely the node's first: with several video receivers
    // on a node, another one would go dark. A typed address has no id and takes the first.
    const NmosClient::ListCache listsOnce(client);
    NmosClient::ReceiverInfo videoReceiver;
    QString cause;
    if (!client.findReceiver(rx.nodeAddress, NmosClient::Video, videoReceiver, rx.resourceId,
                             &cause))
        return {PatchReport::Warning, withCause(noReceiver, rx.nodeAddress, cause)};
    rx.controlInto(videoReceiver);
    if (!videoReceiver.connectionProblem.isEmpty())
        return {PatchReport::Warning,
                withCause(ConnectWorkflow::notControllable(), rx.nodeAddress,
                          videoReceiver.connectionProblem)};
    QString videoError;
    if (!client.disableReceiver(videoReceiver, &videoError))
        return {PatchReport::Critical, tr("Patch failed on video:\n%1").arg(videoError)};
    QString siblingsCause;
    client.findReceiverSiblings(videoReceiver, &siblingsCause);

    QString report;
    if (!siblingsCause.isEmpty())
        report += tr("Audio and ancillary not looked up:\n%1: %2\n")
                      .arg(rx.nodeAddress, siblingsCause);
    report += disconnectEssence(client, rx, NmosClient::Audio, videoReceiver.audioReceiverId,
                                tr("Patch failed on audio:\n%1\n"));
    report += disconnectEssence(client, rx, NmosClient::Data, videoReceiver.dataReceiverId,
                                tr("Patch failed on ancillary:\n%1\n"));
    if (report.isEmpty())
        return {};
    return {PatchReport::Information, report};
}
