// The main window's plant: the "Plant..." window and the sources it lists.

#include "app/mainwindow.h"

#include "app/combinedplant.h"
#include "app/devicelists.h"
#include "app/endpointchoice.h"
#include "app/livestatus.h"
#include "app/nodeplantsource.h"
#include "app/plantstore.h"
#include "app/plantwindow.h"
#include "app/registrymode.h"
#include "widgets/lightindicator.h"

#include <QComboBox>
#include <QPushButton>

#include <utility>

// The first press builds the whole chain: the registry's plant and the nodes read directly feed
// CombinedPlant, which the window shows. Later presses only bring that window to the front.
void MainWindow::openPlantWindow()
{
    if (!plantWindow) {
        // Makes sure that registryMode exists, as the next lines connect to it.
        startDiscovery();
        registryPlant = new PlantStore(this);
        connect(registryMode, &RegistryMode::plantRead, registryPlant, &PlantStore::adopt);
        connect(registryMode, &RegistryMode::plantChanged, registryPlant, &PlantStore::apply);
        // Asked for after the connections, so that the first plant read reaches registryPlant.
        registryMode->followPlant();
        nodePlant = new NodePlantSource([this] { return plantNodeAddresses(); }, this);
        connect(liveStatus->versionWatch(), &NodeVersionWatch::nodeChanged, nodePlant,
                &NodePlantSource::nodeChanged);
        plant = new CombinedPlant(registryPlant, nodePlant, this);
        plantWindow = new PlantWindow(plant);
        plantWindow->setObjectName(QStringLiteral("plantWindow"));
        plantWindow->setOtherCommandButtons([this] { return windowButtons(); });
        // The boxes' checks wait for the plant's commands as for the window's own.
        connect(plantWindow, &PlantWindow::commandStarted, this, [this] { ++commandsRunning; });
        // Keeps the same count as MainWindow::Command, so whichever window's command ends last
        // releases the checks.
        connect(plantWindow, &PlantWindow::commandEnded, this, [this] {
            if (--commandsRunning == 0)
                runWaitingChecks();
        });
    }
    plantWindow->show();
    plantWindow->raise();
    plantWindow->activateWindow();
}

// Called through nodePlant, which is made after registryPlant, so the latter is not tested for
// null.
QStringList MainWindow::plantNodeAddresses() const
{
    QSet<QString> addresses = deviceLists->discoveredAddresses();
    addresses.unite(deviceLists->manualAddresses());
    // A box's node once its probe answered: half-typed addresses are never read.
    const std::pair<const QComboBox *, const LightIndicator *> boxes[]
        = {{txCombo, txLight}, {rxCombo, rxLight}};
    for (const auto &[combo, light] : boxes) {
        const QString address = EndpointChoice::of(combo).nodeAddress;
        if (!address.isEmpty() && light->isOn())
            addresses.insert(address);
    }
    for (const PlantNode &node : registryPlant->snapshot().nodes())
        addresses.remove(node.address);
    return QStringList(addresses.cbegin(), addresses.cend());
}
