// The main window's registry: the "Registry..." dialog, its setting and status line.

#include "app/mainwindow.h"

#include "app/applogging.h"
#include "app/livestatus.h"
#include "app/mainwindowcommand.h"
#include "app/registrydialog.h"
#include "app/registrymode.h"
#include "nmos/nmosclient.h"
#include "widgets/elidedlabel.h"

#include <QSettings>

namespace {
// The operator's Query API URL; empty or absent: the registries discovery finds.
const QString registryUrlKey = QStringLiteral("registryUrl");
} // namespace

// Sets registryMode, by which startDiscovery() knows that it has run. The signals are connected
// before the stored URL is applied, so that status and state changes it causes are not missed.
void MainWindow::startRegistryMode()
{
    registryMode = new RegistryMode(deviceLists, nullptr, UnicastDnsBrowser::systemSetup(), this);
    connect(registryMode, &RegistryMode::statusChanged, registryStatus,
            [this](const QString &text, const QString &detail) {
                registryStatus->setFullText(text);
                registryStatus->setToolTip(detail);
            });
    connect(registryMode, &RegistryMode::nodeEndpointsChanged, liveStatus,
            &LiveStatus::nodeChanged);
    connect(registryMode, &RegistryMode::registryStateChanged, this,
            [this](const std::shared_ptr<const RegistryState> &state) {
                // The client and the live status get the same shared state, so both work from one
                // view of the registry.
                nmosClient->setRegistry(state);
                liveStatus->setRegistry(state);
            });
    const QString url = settings->value(registryUrlKey).toString();
    QString error;
    // A refused URL stays in the settings; the status line and the log say why it is not in use.
    if (!url.isEmpty() && !registryMode->setRegistryUrl(url, &error)) {
        qCWarning(lcDevices).noquote() << "Registry setting not used:" << error;
        registryStatus->setFullText(tr("Registry setting not used: %1").arg(error));
    }
}

// The command is taken before discovery starts, so box checks that fall due while the dialog is
// open wait for its end.
void MainWindow::doChooseRegistry()
{
    const Command command(this);
    startDiscovery();
    RegistryDialog dialog(
        settings->value(registryUrlKey).toString(),
        [this](const QString &url, QString *errorText) {
            // Stored only once the registry mode has accepted it; a refusal leaves the old setting
            // in place.
            if (!registryMode->setRegistryUrl(url, errorText))
                return false;
            settings->setValue(registryUrlKey, url);
            return true;
        },
        this);
    dialog.exec();
}
