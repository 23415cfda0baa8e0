#include "app/livestatus.h"

#include "app/endpointchoice.h"
#include "discovery/nmosmdnsbrowser.h"
#include "nmos/subscriptionstatus.h"
#include "widgets/elidedlabel.h"
#include "widgets/lightindicator.h"

#include <QComboBox>

LiveStatus::LiveStatus(const Row &transmitter, const Row &receiver, const KnownNodes *knownNodes,
                       Reader nodeAddress, Reader endpointId, QObject *parent)
    : QObject(parent), rows {transmitter, receiver}, nodeAddress(std::move(nodeAddress)),
      endpointId(std::move(endpointId)), refresher(new StatusRefresher(knownNodes, this))
{
    refresher->setObjectName(QStringLiteral("statusRefresher"));
    connect(refresher, &StatusRefresher::statusChanged, this, &LiveStatus::show);
    connect(&versions, &NodeVersionWatch::nodeChanged, refresher, &StatusRefresher::refreshNode);
    connect(&pacer, &NodeReadPacer::due, refresher, &StatusRefresher::refreshNode);
    for (const StatusRefresher::Row row :
         {StatusRefresher::Transmitter, StatusRefresher::Receiver}) {
        connect(rows[row].combo, &QComboBox::editTextChanged, this,
                [this, row] { boxEdited(row); });
        connect(rows[row].combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, row] { boxEdited(row); });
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

void LiveStatus::probeEnded(StatusRefresher::Row row, bool answered, const QString &failure)
{
    takeEndpoint(row);
    if (answered)
        refresher->refresh(row);
    else if (!failure.isEmpty())
        rows[row].status->setFullText(SubscriptionStatus::notAnsweringText(failure));
}

LiveStatus::Patching::Patching(LiveStatus *status, std::initializer_list<StatusRefresher::Row> rows)
    : status(status)
{
    for (const StatusRefresher::Row row : rows) {
        const QString address = status->nodeAddress(status->rows[row].combo).trimmed();
        if (address.isEmpty() || nodes.contains(address))
            continue;
        nodes.append(address);
        status->refresher->holdNode(address);
    }
}

LiveStatus::Patching::~Patching()
{
    status->workflowEnded(nodes);
}

void LiveStatus::workflowEnded(const QStringList &heldNodes)
{
    takeEndpoint(StatusRefresher::Transmitter);
    takeEndpoint(StatusRefresher::Receiver);
    // Once the operator's command has returned. The rows' nodes are asked while still held,
    // so that each is read once.
    QMetaObject::invokeMethod(
        this,
        [this, heldNodes] {
            refresher->refreshAll();
            for (const QString &node : heldNodes)
                refresher->releaseNode(node);
        },
        Qt::QueuedConnection);
}

void LiveStatus::entryLeft(StatusRefresher::Row row, const QString &why)
{
    if (!taken[row].address.isEmpty())
        refresher->setEndpoint(row, {}, {});
    taken[row] = {rows[row].combo->currentText(), {}, {}};
    rows[row].light->setOn(false);
    rows[row].status->setFullText(EndpointChoice::departedText(why));
}

void LiveStatus::nodeChanged(const QString &nodeAddress)
{
    // Only the rows' nodes are read, so only they are paced.
    if (nodeAddress == taken[StatusRefresher::Transmitter].address
        || nodeAddress == taken[StatusRefresher::Receiver].address)
        pacer.ask(nodeAddress);
}

void LiveStatus::setRegistry(std::shared_ptr<const RegistryState> state)
{
    refresher->setRegistry(std::move(state));
    refresher->refreshAll();
}

void LiveStatus::boxEdited(StatusRefresher::Row row)
{
    if (rows[row].combo->currentText() == taken[row].text)
        return;
    if (!taken[row].address.isEmpty())
        refresher->setEndpoint(row, {}, {});
    taken[row] = {};
    rows[row].status->setFullText(QString());
}

void LiveStatus::takeEndpoint(StatusRefresher::Row row)
{
    QComboBox *combo = rows[row].combo;
    const Endpoint endpoint {combo->currentText(), nodeAddress(combo).trimmed(), endpointId(combo)};
    if (endpoint.text == taken[row].text && endpoint.address == taken[row].address
        && endpoint.id == taken[row].id)
        return;
    taken[row] = endpoint;
    refresher->setEndpoint(row, endpoint.address, endpoint.id);
    rows[row].status->setFullText(QString());
}

void LiveStatus::show(StatusRefresher::Row row, const EndpointStatus &status)
{
    rows[row].status->setFullText(status.text);
    rows[row].light->setOn(status.answering);
    if (!taken[row].address.isEmpty())
        emit nodeAnswering(taken[row].address, status.answering);
}
