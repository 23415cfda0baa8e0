/*
 * Collects the SDP texts to show for a chosen endpoint, starting from a sender or from a receiver.
 * Both paths look up the video endpoint first, and a failure there gives a view with nothing but a
 * note. The audio and data endpoints named by that video endpoint follow, each skipped if it
 * cannot be found or read. The two paths differ in that a sender may be activated to get its SDP,
 * while a receiver is asked for its active one and may add a note about staged changes.
 */
#include "app/sdpworkflow.h"

#include "app/connectworkflow.h"
#include "app/endpointchoice.h"
#include "app/failuretext.h"
#include "nmos/nmosclient.h"

namespace {

// Each SDP shown is followed by three line feeds.
const QLatin1String sdpSeparator("\n\n\n");

// A sender may publish its SDP only once it has been activated.
bool senderSdp(NmosClient &client, const NmosClient::SenderInfo &sender, QString &sdp)
{
    // Activation acts on the sender itself, so it is tried only after a plain fetch has failed.
    // The SDP is then fetched once more if the activation succeeded; the error text is not passed
    // on.
    if (client.fetchSenderSdp(sender, sdp))
        return true;
    QString error;
    return client.activateSender(sender, &error) && client.fetchSenderSdp(sender, sdp);
}

SdpWorkflow::View failed(PatchReport::Kind kind, const QString &title, const QString &text)
{
    // Title and SDP text stay empty. The note takes its text before its title, the reverse of this
    // function's parameters.
    return {{}, {}, {kind, text, title}};
}

} // namespace

SdpWorkflow::View SdpWorkflow::sender(const EndpointChoice &tx)
{
    const QString noSender = tr("No sender found on transmitter node.");
    if (!tx.problem().isEmpty())
        return failed(PatchReport::Warning, tr("No Sender"), withProblem(noSender, tx.problem()));

    // A named object, so it lives until the function returns and spans the video, audio and data
    // lookups alike.
    const NmosClient::ListCache listsOnce(client);
    NmosClient::SenderInfo video;
    QString cause;
    if (!client.findSender(tx.nodeAddress, NmosClient::Video, video, tx.resourceId, &cause))
        return failed(PatchReport::Warning, tr("No Sender"),
                      withCause(noSender, tx.nodeAddress, cause));
    tx.controlInto(video);
    QString videoSdp;
    if (!senderSdp(client, video, videoSdp))
        return failed(PatchReport::Warning, tr("SDP"), tr("Failed to fetch SDP from sender."));
    QString shown = videoSdp + sdpSeparator;

    // A missing audio or data SDP is left out without a word; another device's never shows.
    client.findSenderSiblings(video);
    // The ids are copied out of video here, so the sibling lookup has to come first. The order of
    // this list is the order shown: audio, then data.
    const QList<QPair<int, QString>> essences {{NmosClient::Audio, video.audioSenderId},
                                               {NmosClient::Data, video.dataSenderId}};
    for (const auto &[kind, id] : essences) {
        if (id.isEmpty())
            continue;
        NmosClient::SenderInfo sender;
        if (!client.findSender(tx.nodeAddress, kind, sender, id))
            continue;
        tx.controlInto(sender);
        QString sdp;
        // An SDP that was fetched but is empty is skipped too, or its line feeds alone would be
        // added.
        if (senderSdp(client, sender, sdp) && !sdp.isEmpty())
            shown += sdp + sdpSeparator;
    }

    return {tr("Sender %1").arg(video.label), shown, {}};
}

SdpWorkflow::View SdpWorkflow::receiver(const EndpointChoice &rx)
{
    const QString noReceiver = tr("No senders on the receiver node to display SDP from.");
    if (!rx.problem().isEmpty())
        return failed(PatchReport::Information, tr("Info"), withProblem(noReceiver, rx.problem()));

    const NmosClient::ListCache listsOnce(client);
    NmosClient::ReceiverInfo video;
    QString cause;
    if (!client.findReceiver(rx.nodeAddress, NmosClient::Video, video, rx.resourceId, &cause))
        return failed(PatchReport::Information, tr("Info"),
                      withCause(noReceiver, rx.nodeAddress, cause));
    rx.controlInto(video);
    // Tested before the fetch, so a receiver that cannot be controlled gets its own reason and not
    // the message that nothing is connected.
    if (!video.connectionProblem.isEmpty())
        return failed(
            PatchReport::Warning, tr("SDP"),
            withCause(ConnectWorkflow::notControllable(), rx.nodeAddress, video.connectionProblem));
    QString videoSdp;
    bool stagedDiffers = false;
    // The result does not tell an unconnected receiver from a failed fetch, so one message covers
    // both.
    if (!client.fetchReceiverActiveSdp(video, videoSdp, &stagedDiffers))
        return failed(PatchReport::Warning, tr("SDP"),
                      tr("Nothing is connected/Failed to fetch SDP."));
    QString shown = videoSdp + sdpSeparator;
    QStringList staged;
    if (stagedDiffers)
        staged.append(video.label);

    client.findReceiverSiblings(video);
    const QList<QPair<int, QString>> essences {{NmosClient::Audio, video.audioReceiverId},
                                               {NmosClient::Data, video.dataReceiverId}};
    for (const auto &[kind, id] : essences) {
        if (id.isEmpty())
            continue;
        NmosClient::ReceiverInfo receiver;
        if (!client.findReceiver(rx.nodeAddress, kind, receiver, id))
            continue;
        rx.controlInto(receiver);
        QString sdp;
        bool differs = false;
        if (client.fetchReceiverActiveSdp(receiver, sdp, &differs) && !sdp.isEmpty()) {
            shown += sdp + sdpSeparator;
            // Noted only when the receiver's SDP was added, so the note names no receiver whose
            // SDP is absent above.
            if (differs)
                staged.append(receiver.label);
        }
    }

    View view {tr("Sender %1 (from receiver node)").arg(video.label), shown, {}};
    // The receivers' /active is shown; what another controller staged is not running yet.
    if (!staged.isEmpty())
        view.note = tr("What the receivers run. Staged and not yet active: %1.")
                        .arg(staged.join(QLatin1String(", ")));
    return view;
}
