#include "app/mainwindow.h"

#include "nmos/nmosclient.h"

#include <QComboBox>
#include <QMessageBox>

namespace {

// Switches off the receiver of one further essence. Returns the report line, or an empty text
// when that worked or the node lacks the essence.
QString disconnectEssence(NmosClient &client, const QString &rxAddress, int kind,
                          const QString &receiverId, const QString &failureText)
{
    NmosClient::ReceiverInfo receiver;
    if (!client.findReceiver(rxAddress, kind, receiver, receiverId))
        return {};
    QString error;
    if (client.disableReceiver(receiver, &error))
        return {};
    return failureText.arg(error);
}

} // namespace

void MainWindow::doDisconnect()
{
    const QString rxAddress = currentNodeAddress(rxCombo);

    // The selected entry's receiver, not merely the node's first: with several video receivers
    // on a node, another one would go dark. A typed address has no id and takes the first.
    NmosClient::ReceiverInfo videoReceiver;
    if (!nmosClient->findReceiver(rxAddress, NmosClient::Video, videoReceiver,
                                  currentResourceId(rxCombo))) {
        QMessageBox::warning(this, tr("Disconnect"),
                             tr("No video receiver found on receiver node."), QMessageBox::Ok);
        return;
    }
    QString videoError;
    if (!nmosClient->disableReceiver(videoReceiver, &videoError)) {
        QMessageBox::critical(this, tr("Disconnect"),
                              tr("Patch failed on video:\n%1").arg(videoError), QMessageBox::Ok);
        return;
    }
    nmosClient->findReceiverSiblings(videoReceiver);

    QString report
        = disconnectEssence(*nmosClient, rxAddress, NmosClient::Audio,
                            videoReceiver.audioReceiverId, tr("Patch failed on audio:\n%1\n"));
    report
        += disconnectEssence(*nmosClient, rxAddress, NmosClient::Data, videoReceiver.dataReceiverId,
                             tr("Patch failed on ancillary:\n%1\n"));
    if (!report.isEmpty())
        QMessageBox::information(this, tr("Disconnect"), report, QMessageBox::Ok);
}
