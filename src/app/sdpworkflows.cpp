/*
 * Shows SDP text in a dialog for the transmitter or receiver chosen in the main window's combo
 * boxes. Both methods take the same path: check the choice, find the video resource on the node,
 * fetch its SDP, then append the audio and data SDPs of its siblings. Trouble with the choice or
 * the video part ends the method with a message box, while a sibling that fails is skipped.
 * Senders may be activated on the way; receivers are only read.
 */
#include "app/mainwindow.h"

#include "app/buttonlock.h"
#include "app/endpointchoice.h"
#include "app/failuretext.h"
#include "nmos/nmosclient.h"
#include "widgets/sdpdialog.h"

#include <QComboBox>
#include <QMessageBox>

namespace {

// Each SDP shown is followed by three line feeds.
const QLatin1String sdpSeparator("\n\n\n");

// A sender may publish its SDP only once it has been activated.
bool senderSdp(NmosClient &client, const NmosClient::SenderInfo &sender, QString &sdp)
{
    // The plain fetch comes first, so a sender that already publishes its SDP is not activated
    // just for being shown.
    if (client.fetchSenderSdp(sender, sdp))
        return true;
    QString error;
    return client.activateSender(sender, &error) && client.fetchSenderSdp(sender, sdp);
}

} // namespace

void MainWindow::showTxSdp()
{
    // Held until the method returns, so it also spans the message boxes and the modal dialog
    // below.
    const ButtonLock lock(workflowButtons());
    const EndpointChoice tx = EndpointChoice::of(txCombo);
    const QString noSender = tr("No sender found on transmitter node.");
    if (!tx.problem().isEmpty()) {
        QMessageBox::warning(this, tr("No Sender"), withProblem(noSender, tx.problem()),
                             QMessageBox::Ok);
        return;
    }

    NmosClient::SenderInfo video;
    QString cause;
    // The video sender is the anchor: its label titles the dialog and its siblings supply the
    // rest, so nothing is shown without it.
    if (!nmosClient->findSender(tx.nodeAddress, NmosClient::Video, video, tx.resourceId, &cause)) {
        QMessageBox::warning(this, tr("No Sender"), withCause(noSender, tx.nodeAddress, cause),
                             QMessageBox::Ok);
        return;
    }
    QString videoSdp;
    if (!senderSdp(*nmosClient, video, videoSdp)) {
        QMessageBox::warning(this, tr("SDP"), tr("Failed to fetch SDP from sender."),
                             QMessageBox::Ok);
        return;
    }
    QString shown = videoSdp + sdpSeparator;

    // A missing audio or data SDP is left out without a word; another device's never shows.
    nmosClient->findSenderSiblings(video);
    // The ids are copied into the list here, so the sibling lookup has to run before this line.
    const QList<QPair<int, QString>> essences {{NmosClient::Audio, video.audioSenderId},
                                               {NmosClient::Data, video.dataSenderId}};
    for (const auto &[kind, id] : essences) {
        if (id.isEmpty())
            continue;
        NmosClient::SenderInfo sender;
        QString sdp;
        // No cause is asked for, as a failure here is not reported. An empty SDP adds no separator
        // either, so no gap hints at a missing part.
        if (nmosClient->findSender(tx.nodeAddress, kind, sender, id)
            && senderSdp(*nmosClient, sender, sdp) && !sdp.isEmpty())
            shown += sdp + sdpSeparator;
    }

    SdpDialog dialog(tr("Sender %1").arg(video.label), shown, this);
    dialog.exec();
}

void MainWindow::showRxSdp()
{
    const ButtonLock lock(workflowButtons());
    const EndpointChoice rx = EndpointChoice::of(rxCombo);
    const QString noReceiver = tr("No senders on the receiver node to display SDP from.");
    if (!rx.problem().isEmpty()) {
        QMessageBox::information(this, tr("Info"), withProblem(noReceiver, rx.problem()),
                                 QMessageBox::Ok);
        return;
    }

    NmosClient::ReceiverInfo video;
    QString cause;
    if (!nmosClient->findReceiver(rx.nodeAddress, NmosClient::Video, video, rx.resourceId,
                                  &cause)) {
        QMessageBox::information(this, tr("Info"), withCause(noReceiver, rx.nodeAddress, cause),
                                 QMessageBox::Ok);
        return;
    }
    QString videoSdp;
    // Unlike for a sender, there is no activation and second try: a receiver without a staged SDP
    // ends here with the warning.
    if (!nmosClient->fetchReceiverStagedSdp(video, videoSdp)) {
        QMessageBox::warning(this, tr("SDP"), tr("Nothing is connected/Failed to fetch SDP."),
                             QMessageBox::Ok);
        return;
    }
    QString shown = videoSdp + sdpSeparator;

    nmosClient->findReceiverSiblings(video);
    // Audio is listed before data, which fixes the order of the text: video, audio, data, each
    // with its separator.
    const QList<QPair<int, QString>> essences {{NmosClient::Audio, video.audioReceiverId},
                                               {NmosClient::Data, video.dataReceiverId}};
    for (const auto &[kind, id] : essences) {
        if (id.isEmpty())
            continue;
        NmosClient::ReceiverInfo receiver;
        QString sdp;
        if (nmosClient->findReceiver(rx.nodeAddress, kind, receiver, id)
            && nmosClient->fetchReceiverStagedSdp(receiver, sdp) && !sdp.isEmpty())
            shown += sdp + sdpSeparator;
    }

    SdpDialog dialog(tr("Sender %1 (from receiver node)").arg(video.label), shown, this);
    dialog.exec();
}
