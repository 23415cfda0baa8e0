/*
 * Collects the SDP texts of a node's video, audio and data endpoints and shows them together in
 * one dialog. Video comes first and is required: if its endpoint or SDP is missing, the operator
 * gets a message and no SDP dialog opens. The sibling search then supplies the ids of the audio
 * and data endpoints that belong to that video endpoint. The transmitter side may activate a
 * sender to obtain its SDP, while the receiver side just reads what is staged.
 */
#include "app/mainwindow.h"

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
    // Tried first, so that a sender which already publishes its SDP is not activated merely for
    // being viewed.
    if (client.fetchSenderSdp(sender, sdp))
        return true;
    QString error;
    // The second fetch runs only after a successful activation. The error text stays local, so
    // callers learn just that no SDP was obtained.
    return client.activateSender(sender, &error) && client.fetchSenderSdp(sender, sdp);
}

} // namespace

void MainWindow::showTxSdp()
{
    const QString preferredId = currentResourceId(txCombo);
    const QString address = currentNodeAddress(txCombo);

    NmosClient::SenderInfo video;
    if (!nmosClient->findSender(address, NmosClient::Video, video, preferredId)) {
        QMessageBox::warning(this, tr("No Sender"), tr("No sender found on transmitter node."),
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

    // A missing audio or data SDP is left out without a word.
    nmosClient->findSenderSiblings(video);
    // The ids are copied here, so this list must be built after the sibling search has filled them
    // in.
    const QList<QPair<int, QString>> essences {{NmosClient::Audio, video.audioSenderId},
                                               {NmosClient::Data, video.dataSenderId}};
    for (const auto &[kind, id] : essences) {
        // An empty id would not mean "none" to findSender(): it would pick the node's first sender
        // of that kind, possibly one unrelated to this video.
        if (id.isEmpty())
            continue;
        NmosClient::SenderInfo sender;
        QString sdp;
        // The steps depend on each other from left to right: the sender must be found before its
        // SDP can be fetched. An empty SDP adds no separator either.
        if (nmosClient->findSender(currentNodeAddress(txCombo), kind, sender, id)
            && senderSdp(*nmosClient, sender, sdp) && !sdp.isEmpty())
            shown += sdp + sdpSeparator;
    }

    SdpDialog dialog(tr("Sender %1").arg(video.label), shown, this);
    dialog.exec();
}

void MainWindow::showRxSdp()
{
    const QString preferredId = currentResourceId(rxCombo);
    const QString address = currentNodeAddress(rxCombo);

    NmosClient::ReceiverInfo video;
    if (!nmosClient->findReceiver(address, NmosClient::Video, video, preferredId)) {
        QMessageBox::information(this, tr("Info"),
                                 tr("No senders on the receiver node to display SDP from."),
                                 QMessageBox::Ok);
        return;
    }
    QString videoSdp;
    // There is no activation and second attempt here as there is for senders, so an unconnected
    // receiver and a failed request end in the same message.
    if (!nmosClient->fetchReceiverStagedSdp(video, videoSdp)) {
        QMessageBox::warning(this, tr("SDP"), tr("Nothing is connected/Failed to fetch SDP."),
                             QMessageBox::Ok);
        return;
    }
    QString shown = videoSdp + sdpSeparator;

    nmosClient->findReceiverSiblings(video);
    const QList<QPair<int, QString>> essences {{NmosClient::Audio, video.audioReceiverId},
                                               {NmosClient::Data, video.dataReceiverId}};
    for (const auto &[kind, id] : essences) {
        // As for senders, an empty id must not reach the search, or another receiver's SDP could
        // appear beside this video.
        if (id.isEmpty())
            continue;
        NmosClient::ReceiverInfo receiver;
        QString sdp;
        if (nmosClient->findReceiver(currentNodeAddress(rxCombo), kind, receiver, id)
            && nmosClient->fetchReceiverStagedSdp(receiver, sdp) && !sdp.isEmpty())
            shown += sdp + sdpSeparator;
    }

    SdpDialog dialog(tr("Sender %1 (from receiver node)").arg(video.label), shown, this);
    dialog.exec();
}
