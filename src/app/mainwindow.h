#pragma once

#include "app/manualdevice.h"
#include "app/sdpworkflow.h"

#include <QJsonDocument>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <functional>

class BrowserWindow;
class CombinedPlant;
class NodePlantSource;
class PlantStore;
class PlantWindow;
class DeviceLists;
class ElidedLabel;
class LightIndicator;
class LiveStatus;
class ManualDeviceStore;
class NMOSMdnsBrowser;
class NodeMerge;
class NmosClient;
class ProductAdRotator;
struct PatchReport;
class QComboBox;
class RegistryMode;
class QFrame;
class QPaintEvent;
class QPushButton;
class QSettings;
class QTimer;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void checkTx();
    void checkRx();
    void showTxSdp();
    void showRxSdp();
    void doConnect();
    void doDisconnect();
    void doAddDevice();
    void doRemoveDevice();
    void doChooseRegistry();
    void onMdnsDeviceFound(QString serviceName, QUrl url, QJsonDocument selfDoc);

private:
    QWidget *buildEndpointRow(QWidget *parent, const QString &labelText, QComboBox **combo,
                              LightIndicator **light, QPushButton **sdpButton);
    QString currentNodeAddress(QComboBox *combo);
    QString currentResourceId(QComboBox *combo);
    // The report in the message box of its kind, titled after the command unless it has a
    // title of its own.
    void showReport(const QString &commandTitle, const PatchReport &report);
    void showSdp(const SdpWorkflow::View &view);
    // Every button of the window.
    QList<QPushButton *> windowButtons() const;
    // Off while a command runs: the window's buttons and the plant window's.
    QList<QPushButton *> commandButtons() const;
    // While one lives, a command runs: nothing that opens a dialog or waits can start on top
    // of it, and the boxes' checks asked for meanwhile run once it has ended.
    class Command;
    // The checks that waited for a command's end.
    void runWaitingChecks();
    void openBrowserWindow();
    // The one plant window, made at the first press; the plant is followed from then on.
    void openPlantWindow();
    // The node addresses the plant reads itself: those the lists hold and the boxes name, but
    // for the nodes the registry lists.
    QStringList plantNodeAddresses() const;
    void showAboutPanel();
    void hideAboutPanel();
    // Lists the device's senders and receivers once its node has answered; nothingListed is
    // called when it listed none (with the failure's text if a request failed).
    void probeManualDevice(const ManualDevice &device,
                           std::function<void(const QString &failure)> nothingListed = {});
    // A device just added whose node listed nothing, and why.
    void reportNothingListed(const ManualDevice &device, const QString &failure);
    void checkForUpdates();
    // The boxes start with the texts that last answered (or an entry's text, awaited).
    void presetBoxes();
    // The registry mode and the peer-to-peer browser, once; then the preset texts' checks.
    void startDiscovery();
    // After the window's first paint when it is shown and not painted yet (a second at
    // most: a window shown minimised may not paint), at once otherwise.
    void startDiscoveryWhenShown();
    void buildAboutPanel();

    using NodeProbe = bool (NmosClient::*)(const QString &, QString *);
    void checkEndpoint(QComboBox *combo, LightIndicator *light, const QString &settingsKey,
                       NodeProbe probe);
    void probeStoredManualDevices();
    // Reads the plant from the registry the settings name, or from one discovery finds.
    void startRegistryMode();

    NMOSMdnsBrowser *mdnsBrowser = nullptr;
    bool painted = false;
    bool discoveryAfterPaint = false;
    NmosClient *nmosClient = nullptr;
    QSettings *settings = nullptr;
    BrowserWindow *browserWindow = nullptr;
    ManualDeviceStore *manualDevices = nullptr;
    QComboBox *txCombo = nullptr;
    QComboBox *rxCombo = nullptr;
    LightIndicator *txLight = nullptr;
    LightIndicator *rxLight = nullptr;
    QPushButton *txSdpButton = nullptr;
    QPushButton *rxSdpButton = nullptr;
    QPushButton *addDeviceButton = nullptr;
    QPushButton *removeDeviceButton = nullptr;
    QPushButton *connectButton = nullptr;
    QPushButton *disconnectButton = nullptr;
    QPushButton *browseButton = nullptr;
    QPushButton *plantButton = nullptr;
    PlantWindow *plantWindow = nullptr;
    PlantStore *registryPlant = nullptr;
    NodePlantSource *nodePlant = nullptr;
    CombinedPlant *plant = nullptr;
    QPushButton *aboutButton = nullptr;
    QPushButton *registryButton = nullptr;
    ProductAdRotator *adRotator = nullptr;
    QFrame *aboutPanel = nullptr;
    // One timer for every showing, so the panel stays 2500 ms after the latest one.
    QTimer *aboutHideTimer = nullptr;
    DeviceLists *deviceLists = nullptr;
    NodeMerge *nodeMerge = nullptr;
    // Restarted by every edit of a box; the check runs once the text has settled.
    QTimer *txCheckTimer = nullptr;
    QTimer *rxCheckTimer = nullptr;
    ElidedLabel *txStatus = nullptr;
    ElidedLabel *rxStatus = nullptr;
    LiveStatus *liveStatus = nullptr;
    RegistryMode *registryMode = nullptr;
    ElidedLabel *registryStatus = nullptr;
    // The texts the boxes started with, until their first check.
    QString presetTx;
    QString presetRx;
    // Commands of this window and of the plant window that are running.
    int commandsRunning = 0;
    bool txCheckWaiting = false;
    bool rxCheckWaiting = false;
};
