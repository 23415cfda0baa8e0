#include "app/livestatus.h"

#include "discovery/nmosmdnsbrowser.h"
#include "widgets/elidedlabel.h"
#include "widgets/lightindicator.h"

#include <QComboBox>

LiveStatus::LiveStatus(const Row &transmitter, const Row &receiver, Reader nodeAddress,
                       Reader endpointId, QObject *parent)
    : QObject(parent), rows {transmitter, receiver}, nodeAddress(std::move(nodeAddress)),
      endpointId(std::move(endpointId)),
      listedNodes(transmitter.combo->model(), receiver.combo->model()),
      refresher(new StatusRefresher(&listedNodes, this))
{
    refresher->setObjectName(QStringLiteral("statusRefresher"));
    connect(refresher, &StatusRefresher::statusChanged, this, &LiveStatus::show);
    connect(&versions, &NodeVersionWatch::nodeChanged, refresher, &StatusRefresher::refreshNode);
    for (const StatusRefresher::Row row :
         {StatusRefresher::Transmitter, StatusRefresher::Receiver}) {
        connect(rows[row].combo, &QComboBox::editTextChanged, this, [this, row] { follow(row); });
        connect(rows[row].combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, row] { follow(row); });
        follow(row);
    }
}

void LiveStatus::followDiscovery(NMOSMdnsBrowser *browser)
{
    connect(
        browser, &NMOSMdnsBrowser::nodeDiscovered, &versions,
        [this](const QString &serviceName, const QString &, quint16,
               const QMap<QString, QString> &txt) { versions.serviceAnnounced(serviceName, txt); });
    connect(browser, &NMOSMdnsBrowser::nodeSelfReady, &versions,
            [this](const QString &serviceName, const QUrl &url) {
                versions.serviceResolved(serviceName, url);
            });
    connect(browser, &NMOSMdnsBrowser::nodeRemoved, &versions, &NodeVersionWatch::serviceRemoved);
}

void LiveStatus::probeSucceeded(StatusRefresher::Row row)
{
    follow(row);
    refresher->refresh(row);
}

void LiveStatus::workflowEnded()
{
    follow(StatusRefresher::Transmitter);
    follow(StatusRefresher::Receiver);
    refresher->refreshAll();
}

void LiveStatus::follow(StatusRefresher::Row row)
{
    QComboBox *combo = rows[row].combo;
    const QString address = nodeAddress(combo).trimmed();
    const QString id = endpointId(combo);
    if (shown[row][0] == address && shown[row][1] == id)
        return;
    shown[row][0] = address;
    shown[row][1] = id;
    refresher->setEndpoint(row, address, id);
    // What the line said was about another endpoint.
    rows[row].status->setFullText(QString());
}

void LiveStatus::show(StatusRefresher::Row row, const EndpointStatus &status)
{
    rows[row].status->setFullText(status.text);
    rows[row].light->setOn(status.answering);
}
