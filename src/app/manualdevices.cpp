#include "app/mainwindow.h"

#include "app/applogging.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString arrayName = QStringLiteral("manualDevices");
const QString addressKey = QStringLiteral("address");
const QString portKey = QStringLiteral("port");
// An operator adds devices one by one; a store claiming more is damaged, and reading its
// claimed size in full would hold start-up for minutes.
constexpr int maxManualDevices = 10000;

void addOkCancel(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace

void MainWindow::loadManualDevices()
{
    int count = settings->beginReadArray(arrayName);
    if (count > maxManualDevices) {
        qCWarning(lcDevices).noquote() << "Manual devices: the settings list" << count
                                       << "entries; reading the first" << maxManualDevices;
        count = maxManualDevices;
    }
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        ManualDevice device;
        device.address = settings->value(addressKey).toString();
        device.port = settings->value(portKey, 80).toInt();
        if (!device.address.isEmpty())
            manualDevices.append(device);
    }
    settings->endArray();
}

void MainWindow::saveManualDevices()
{
    settings->beginWriteArray(arrayName);
    for (int i = 0; i < manualDevices.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(addressKey, manualDevices.at(i).address);
        settings->setValue(portKey, manualDevices.at(i).port);
    }
    settings->endArray();
}

void MainWindow::probeStoredManualDevices()
{
    // Each probe waits for the network, and the operator may remove devices meanwhile: walk
    // a copy and skip what has gone.
    const QList<ManualDevice> devices = manualDevices;
    for (const ManualDevice &device : devices) {
        if (manualDevices.contains(device))
            probeManualDevice(device);
    }
}

void MainWindow::doAddDevice()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Add Device"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto *addressEdit = new QLineEdit(&dialog);
    addressEdit->setObjectName(QStringLiteral("addressEdit"));
    addressEdit->setPlaceholderText(tr("e.g. 10.0.0.5 or mydevice.local"));
    auto *portBox = new QSpinBox(&dialog);
    portBox->setObjectName(QStringLiteral("portBox"));
    portBox->setRange(1, 65535);
    portBox->setValue(80);
    form->addRow(tr("Address:"), addressEdit);
    form->addRow(tr("Port:"), portBox);
    addOkCancel(&dialog, layout);

    if (dialog.exec() != QDialog::Accepted)
        return;
    ManualDevice device;
    device.address = addressEdit->text().trimmed();
    device.port = portBox->value();
    if (device.address.isEmpty())
        return;

    if (manualDevices.contains(device)) {
        QMessageBox::information(this, tr("Add Device"),
                                 tr("This device is already in the manual device list."));
        return;
    }
    manualDevices.append(device);
    saveManualDevices();
    probeManualDevice(device);
}

void MainWindow::doRemoveDevice()
{
    if (manualDevices.isEmpty()) {
        QMessageBox::information(this, tr("Remove Device"),
                                 tr("No manual devices have been added."));
        return;
    }

    QDialog dialog(this);
    dialog.setWindowTitle(tr("Remove Device"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Select a device to remove:"), &dialog));
    auto *list = new QListWidget(&dialog);
    for (const ManualDevice &device : qAsConst(manualDevices))
        list->addItem(device.key());
    list->setCurrentRow(0);
    layout->addWidget(list);
    addOkCancel(&dialog, layout);

    if (dialog.exec() != QDialog::Accepted)
        return;
    const int row = list->currentRow();
    if (row < 0 || row >= manualDevices.size())
        return;
    const ManualDevice device = manualDevices.at(row);
    const QString key = device.nodeAddress();

    // Removing the current entry re-checks its row, and that check waits for the network:
    // the list may change meanwhile, so the device is looked up again afterwards.
    removeNodeEntries(key);

    // Equal entries are interchangeable, so the first one equal to the chosen one goes.
    if (!manualDevices.removeOne(device))
        return;
    saveManualDevices();
}
