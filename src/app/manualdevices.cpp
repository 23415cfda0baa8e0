/*
 * Holds the main window's handling of manual devices: probing the stored ones, and the dialogs
 * that add and remove one. Adding runs from the typed text through ManualDevice::fromTyped() to
 * the store, and only a device the store accepted is probed. Removing takes the node out of the
 * device lists and then the entry out of the store. The dialogs block in exec(), while the notice
 * that a device listed nothing is opened without waiting.
 */
#include "app/mainwindow.h"

#include "app/devicelists.h"
#include "app/mainwindowcommand.h"
#include "app/manualdevicestore.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Buttons and connections belong to the dialog, so they go with it when it leaves the caller's
// scope. Call this after the other widgets are in the layout, as the row is appended at the end.
void addOkCancel(QDialog *dialog, QBoxLayout *layout)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace

void MainWindow::probeStoredManualDevices()
{
    // Each probe waits for the network, and the operator may remove devices meanwhile: walk
    // a copy and skip what has gone.
    const QList<ManualDevice> devices = manualDevices->devices();
    for (const ManualDevice &device : devices) {
        if (manualDevices->contains(device))
            probeManualDevice(device);
    }
}

// Each early return leaves the store as it was: on Cancel, on text that names no node, and on a
// device already listed. Once add() has succeeded the device stays stored, whatever its probe
// finds.
void MainWindow::doAddDevice()
{
    const Command command(this);
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Add Device"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto *addressEdit = new QLineEdit(&dialog);
    addressEdit->setObjectName(QStringLiteral("addressEdit"));
    addressEdit->setPlaceholderText(tr("e.g. 10.0.0.5 or mydevice.local"));
    // The placeholder and an https address fit, with the style sheet's padding (6 px a side),
    // the frame and the line edit's own margins.
    const QFontMetrics metrics = addressEdit->fontMetrics();
    addressEdit->setMinimumWidth(
        std::max(metrics.horizontalAdvance(addressEdit->placeholderText()),
                 metrics.horizontalAdvance(QStringLiteral("https://mydevice.local:8443")))
        + 24);
    auto *portBox = new QSpinBox(&dialog);
    portBox->setObjectName(QStringLiteral("portBox"));
    // Port 0 cannot be chosen, and 65535 is the highest TCP port. The box's value counts only when
    // the typed address carries no port of its own.
    portBox->setRange(1, 65535);
    portBox->setValue(80);
    form->addRow(tr("Address:"), addressEdit);
    form->addRow(tr("Port:"), portBox);
    addOkCancel(&dialog, layout);

    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    const std::optional<ManualDevice> device
        = ManualDevice::fromTyped(addressEdit->text(), portBox->value(), &error);
    if (!device) {
        QMessageBox::warning(this, tr("Add Device"), error);
        return;
    }

    if (!manualDevices->add(*device)) {
        QMessageBox::information(this, tr("Add Device"),
                                 tr("This device is already in the manual device list."));
        return;
    }
    // The callback may run after this function has returned, so it captures its own copy of the
    // device instead of a reference to the local optional.
    probeManualDevice(*device, [this, device = *device](const QString &failure) {
        reportNothingListed(device, failure);
    });
}

// An empty failure means the requests raised no error and the lists were simply empty; otherwise
// its text is shown as the cause. Either way the device remains stored.
void MainWindow::reportNothingListed(const ManualDevice &device, const QString &failure)
{
    const QString text = failure.isEmpty()
        ? tr("%1 lists no senders and no receivers.").arg(device.key())
        : tr("%1 listed nothing: %2").arg(device.key(), failure);
    // Not waited for: the answer may come while a command runs.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Add Device"),
                                text + QLatin1Char('\n')
                                    + tr("The device stays in the manual device list."),
                                QMessageBox::Ok, this);
    // open() returns at once and nobody keeps the pointer, so the box has to delete itself when
    // closed; otherwise each one would live on until the main window goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MainWindow::doRemoveDevice()
{
    const Command command(this);
    if (manualDevices->devices().isEmpty()) {
        QMessageBox::information(this, tr("Remove Device"),
                                 tr("No manual devices have been added."));
        return;
    }

    QDialog dialog(this);
    dialog.setWindowTitle(tr("Remove Device"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Select a device to remove:"), &dialog));
    auto *list = new QListWidget(&dialog);
    // Rows are added in the store's order, with no sorting, because the chosen row number is used
    // below as the index into devices().
    for (const ManualDevice &device : manualDevices->devices())
        list->addItem(device.key());
    list->setCurrentRow(0);
    layout->addWidget(list);
    addOkCancel(&dialog, layout);

    if (dialog.exec() != QDialog::Accepted)
        return;
    const int row = list->currentRow();
    // currentRow() is -1 when nothing is selected, and at() requires an index within the list.
    if (row < 0 || row >= manualDevices->devices().size())
        return;
    // A copy, since remove() takes the entry out of the very list that at() refers into.
    const ManualDevice device = manualDevices->devices().at(row);
    const QString key = device.nodeAddress();

    deviceLists->removeNode(key, tr("the manual device was removed"));
    manualDevices->remove(device);
}
