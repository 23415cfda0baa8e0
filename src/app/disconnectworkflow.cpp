#include "app/mainwindow.h"

#include "app/buttonlock.h"
#include "app/endpointchoice.h"
#include "app/failuretext.h"
#include "app/livestatus.h"
#include "nmos/nmosclient.h"

#include <QComboBox>
#include <QMessageBox>
#include <QScopeGuard>

namespace {

// Switches off the receiver of one further essence of the video receiver's device. Returns
// the report line, or an empty text when that worked or the device lacks the essence.
QString disconnectEssence(NmosClient &client, const QString &rxAddress, int kind,
                          const QString &receiverId, const QString &failureText)
{
    if (receiverId.isEmpty())
        return {};
    NmosClient::ReceiverInfo receiver;
    QString cause;
    if (!client.findReceiver(rxAddress, kind, receiver, receiverId, &cause))
        return cause.isEmpty() ? QString()
                               : failureText.arg(rxAddress + QLatin1String(": ") + cause);
    QString error;
    if (client.disableReceiver(receiver, &error))
        return {};
    return failureText.arg(error);
}

} // namespace

void MainWindow::doDisconnect()
{
    const ButtonLock lock(workflowButtons());
    const auto refreshAfter = qScopeGuard([this] { liveStatus->workflowEnded(); });
    const EndpointChoice rx = EndpointChoice::of(rxCombo);
    const QString noReceiver = tr("No video receiver found on receiver node.");
    if (!rx.problem().isEmpty()) {
        QMessageBox::warning(this, tr("Disconnect"), withProblem(noReceiver, rx.problem()),
                             QMessageBox::Ok);
        return;
    }

    // The selected entry's receiver, not merely the node's first: with several video receivers
    // on a node, another one would go dark. A typed address has no id and takes the first.
    NmosClient::ReceiverInfo videoReceiver;
    QString cause;
    if (!nmosClient->findReceiver(rx.nodeAddress, NmosClient::Video, videoReceiver, rx.resourceId,
                                  &cause)) {
        QMessageBox::warning(this, tr("Disconnect"), withCause(noReceiver, rx.nodeAddress, cause),
                             QMessageBox::Ok);
        return;
    }
    QString videoError;
    if (!nmosClient->disableReceiver(videoReceiver, &videoError)) {
        QMessageBox::critical(this, tr("Disconnect"),
                              tr("Patch failed on video:\n%1").arg(videoError), QMessageBox::Ok);
        return;
    }
    QString siblingsCause;
    nmosClient->findReceiverSiblings(videoReceiver, &siblingsCause);

    QString report;
    if (!siblingsCause.isEmpty())
        report += tr("Audio and ancillary not looked up:\n%1: %2\n")
                      .arg(rx.nodeAddress, siblingsCause);
    report += disconnectEssence(*nmosClient, rx.nodeAddress, NmosClient::Audio,
                                videoReceiver.audioReceiverId, tr("Patch failed on audio:\n%1\n"));
    report
        += disconnectEssence(*nmosClient, rx.nodeAddress, NmosClient::Data,
                             videoReceiver.dataReceiverId, tr("Patch failed on ancillary:\n%1\n"));
    if (!report.isEmpty())
        QMessageBox::information(this, tr("Disconnect"), report, QMessageBox::Ok);
}
