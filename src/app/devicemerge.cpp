#include "app/mainwindow.h"

#include "app/applogging.h"

#include "app/mergequeue.h"
#include "nmos/nmosapi.h"
#include "nmos/nmosclient.h"

#include <QComboBox>
#include <QPersistentModelIndex>
#include <QSignalBlocker>

Q_LOGGING_CATEGORY(lcDevices, "patchdeck.devices")

namespace {

// A combo box makes the first item added to it current and shows its text, and the operator
// may have typed an address meanwhile: a merge puts back the current entry and the text, with
// the box's signals held so that nothing looks changed.
class SelectionKeeper
{
public:
    explicit SelectionKeeper(QComboBox *combo)
        : combo(combo), blocker(combo), current(combo->model()->index(combo->currentIndex(), 0)),
          text(combo->currentText())
    {
    }
    ~SelectionKeeper()
    {
        combo->setCurrentIndex(current.isValid() ? current.row() : -1);
        if (combo->currentText() != text)
            combo->setEditText(text);
    }
    SelectionKeeper(const SelectionKeeper &) = delete;
    SelectionKeeper &operator=(const SelectionKeeper &) = delete;

private:
    QComboBox *combo;
    QSignalBlocker blocker;
    QPersistentModelIndex current;
    QString text;
};

// Appends the records whose text is not listed yet; listed items are left as they are.
template <typename Record> void mergeInto(QComboBox *combo, const QList<Record> &records)
{
    const SelectionKeeper keeper(combo);
    for (const Record &record : records) {
        if (combo->findText(record.displayText, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            combo->addItem(record.displayText, QVariant::fromValue(record));
    }
}

// Walks downwards so that the indices still to be visited stay valid; an index that a change
// made meanwhile has pushed past the end holds no record and is skipped.
template <typename Record> void removeEntriesOf(QComboBox *combo, const QString &address)
{
    for (int i = combo->count() - 1; i >= 0; --i) {
        const QVariant data = combo->itemData(i);
        if (data.userType() == qMetaTypeId<Record>() && data.value<Record>().address == address)
            combo->removeItem(i);
    }
}

// The item model of a QComboBox compares texts case-sensitively.
void sortEntries(QComboBox *combo)
{
    const SelectionKeeper keeper(combo);
    combo->model()->sort(0);
}

} // namespace

void MainWindow::onMdnsDeviceFound(QString serviceName, QUrl url, QJsonDocument selfDoc)
{
    Q_UNUSED(selfDoc)
    mergeQueue->run([this, serviceName, url] { mergeDiscoveredNode(serviceName, url); });
}

void MainWindow::probeManualDevice(const ManualDevice &device)
{
    // A listed device that the operator removes while its probe waits in the queue must not
    // bring its entries back.
    const bool listed = manualDevices.contains(device);
    mergeQueue->run([this, device, listed] {
        if (!listed || manualDevices.contains(device))
            mergeManualDevice(device);
    });
}

void MainWindow::mergeDiscoveredNode(const QString &serviceName, const QUrl &url)
{
    qCDebug(lcDevices).noquote() << "mDNS found NMOS Node:" << serviceName << url.toString();
    // The self URL names the best version the node offers of those discovery reads; the lists
    // are read with v1.3 only, so a node without it cannot be listed.
    const QString version = NmosApi::nodeApiVersion(url);
    if (version != NmosApi::queryVersion) {
        qCWarning(lcDevices).noquote() << "Not usable:" << serviceName << "offers Node API"
                                       << version << "and not" << NmosApi::queryVersion;
        return;
    }
    // Requests go to the resolved address and port as they are, never to a re-reading of the
    // joined text, which for IPv6 is ambiguous; the entries show the joined text. A node
    // announced with api_proto=https keeps being spoken to over https.
    const QString address = NmosApi::addressOf(url);
    const QString shown
        = url.host(QUrl::FullyDecoded) + QLatin1Char(':') + QString::number(url.port());
    mdnsAddresses.insert(address);

    // Discovery's entries take the place of a manual device's at the same address.
    if (manualAddresses.contains(address))
        removeNodeEntries(address);

    if (nmosClient->hasSenders(address))
        mergeInto(txCombo, nmosClient->listVideoSenders(address, serviceName, shown));
    sortEntries(txCombo);
    if (nmosClient->hasReceivers(address))
        mergeInto(rxCombo, nmosClient->listVideoReceivers(address, serviceName, shown));
    sortEntries(rxCombo);
}

void MainWindow::removeNodeEntries(const QString &address)
{
    removeEntriesOf<NmosClient::SenderConnection>(txCombo, address);
    removeEntriesOf<NmosClient::ReceiverConnection>(rxCombo, address);
    manualAddresses.remove(address);
}

void MainWindow::mergeManualDevice(const ManualDevice &device)
{
    const QString key = device.nodeAddress();
    if (mdnsAddresses.contains(key))
        return;
    qCDebug(lcDevices).noquote() << "Probing manual device:" << device.key();
    if (key.isEmpty()) {
        qCWarning(lcDevices).noquote() << "Not a node address:" << device.key();
        return;
    }

    if (nmosClient->hasSenders(key)) {
        mergeInto(txCombo, nmosClient->listVideoSenders(key, device.address, device.key()));
        manualAddresses.insert(key);
    }
    sortEntries(txCombo);
    if (nmosClient->hasReceivers(key)) {
        mergeInto(rxCombo, nmosClient->listVideoReceivers(key, device.address, device.key()));
        manualAddresses.insert(key);
    }
    sortEntries(rxCombo);
}
