#include "app/mainwindow.h"

#include "nmos/nmosclient.h"

#include <QComboBox>
#include <QMessageBox>

namespace {

// Patches the sender of one further essence to the receiver of the same kind. Returns the
// report line, or an empty text when the patch worked or either node lacks the essence. Each
// essence keeps its own error text, so a line never carries another essence's failure.
QString connectEssence(NmosClient &client, const QString &txAddress, const QString &rxAddress,
                       int kind, const QString &senderId, const QString &receiverId,
                       const QString &failureText)
{
    NmosClient::SenderInfo sender;
    if (!client.findSender(txAddress, kind, sender, senderId))
        return {};
    NmosClient::ReceiverInfo receiver;
    if (!client.findReceiver(rxAddress, kind, receiver, receiverId))
        return {};
    QString error;
    if (client.patchReceiver(sender, receiver, &error))
        return {};
    return failureText.arg(error);
}

} // namespace

void MainWindow::doConnect()
{
    const QString txAddress = currentNodeAddress(txCombo);
    const QString rxAddress = currentNodeAddress(rxCombo);

    NmosClient::SenderInfo videoSender;
    if (!nmosClient->findSender(txAddress, NmosClient::Video, videoSender,
                                currentResourceId(txCombo))) {
        QMessageBox::warning(this, tr("Connect"), tr("No video sender found on transmitter node."),
                             QMessageBox::Ok);
        return;
    }
    NmosClient::ReceiverInfo videoReceiver;
    if (!nmosClient->findReceiver(rxAddress, NmosClient::Video, videoReceiver,
                                  currentResourceId(rxCombo))) {
        QMessageBox::warning(this, tr("Connect"), tr("No video receiver found on receiver node."),
                             QMessageBox::Ok);
        return;
    }
    nmosClient->findSenderSiblings(videoSender);
    nmosClient->findReceiverSiblings(videoReceiver);

    // Video decides: without it, audio and data are not attempted.
    QString videoError;
    if (!nmosClient->patchReceiver(videoSender, videoReceiver, &videoError)) {
        QMessageBox::critical(this, tr("Connect"), tr("Patch failed on video:\n%1").arg(videoError),
                              QMessageBox::Ok);
        return;
    }

    // An empty sibling id lets the search take the node's first endpoint of that format.
    QString report = connectEssence(*nmosClient, txAddress, rxAddress, NmosClient::Audio,
                                    videoSender.audioSenderId, videoReceiver.audioReceiverId,
                                    tr("Patch failed on audio:\n%1\n"));
    report += connectEssence(*nmosClient, txAddress, rxAddress, NmosClient::Data,
                             videoSender.dataSenderId, videoReceiver.dataReceiverId,
                             tr("Patch failed on ancillary:\n%1\n"));
    if (!report.isEmpty())
        QMessageBox::information(this, tr("Connect"), report, QMessageBox::Ok);
}
