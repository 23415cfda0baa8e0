/*
 * Builds the main window and ties its two endpoint boxes to the NMOS client, the device lists, the
 * live status and discovery. An edit or a pick in a box leads to checkEndpoint(), which probes the
 * node and hands the outcome to the light, the settings, the status and the lists. The command
 * slots run a workflow on what the boxes hold at that moment and show its report. The count
 * commandsRunning is shared with the plant window; while it is above zero, checks only leave a
 * flag, and runWaitingChecks() makes them up. Discovery starts once, normally after the first
 * paint.
 */
#include "app/mainwindow.h"

#include "app/connectworkflow.h"
#include "app/devicelists.h"
#include "app/disconnectworkflow.h"
#include "app/endpointchoice.h"
#include "app/livestatus.h"
#include "app/mainwindowcommand.h"
#include "app/manualdevicestore.h"
#include "app/nodemerge.h"
#include "app/plantwindow.h"
#include "app/sdpworkflow.h"
#include "app/updatecheck.h"
#include "discovery/browserwindow.h"
#include "discovery/nmosmdnsbrowser.h"
#include "nmos/nmosapi.h"
#include "nmos/nmosclient.h"
#include "widgets/aboutpanel.h"
#include "widgets/appidentity.h"
#include "widgets/elidedlabel.h"
#include "widgets/lightindicator.h"
#include "widgets/productadrotator.h"
#include "widgets/sdpdialog.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {
constexpr int aboutPanelShowMs = 2500;
// Counted from the constructor: devices loaded from the store are probed about 4 s after it, once
// the event loop runs.
constexpr int manualDeviceProbeDelayMs = 4000;
constexpr int discoveryAfterPaintLimitMs = 1000;
// A check waits until the text has been still this long, so that no request goes to the
// partial addresses met while typing.
constexpr int checkSettleMs = 300;

// Single-shot, and start() on a running timer begins the interval again: edits at 0, 100 and 200
// ms give one timeout, at about 500 ms. The parent owns the timer.
QTimer *checkTimer(QObject *parent, const QString &name)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setSingleShot(true);
    timer->setInterval(checkSettleMs);
    return timer;
}
} // namespace

// The order of the steps matters. The rows fill the box, light and button pointers that
// DeviceLists and LiveStatus take, and NodeMerge takes the lists. The boxes' edit and pick signals
// are connected to the checks only after the first checks and the presets, so filling the boxes
// here starts no check through them.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    nmosClient = new NmosClient(this);
    settings = new QSettings(QString::fromLatin1(AppIdentity::organisationName),
                             QString::fromLatin1(AppIdentity::applicationName), this);

    // May open a modal box and so run an event loop while the boxes and lists are still null. It
    // stands before every connection, so no slot of this window can be reached from there.
    checkForUpdates();

    // Registered by name, as queued connections look up the types of their arguments at run time.
    qRegisterMetaType<SenderConnection>("SenderConnection");
    qRegisterMetaType<ReceiverConnection>("ReceiverConnection");

    buildAboutPanel();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(
        buildEndpointRow(central, tr("Transmitter IP"), &txCombo, &txLight, &txSdpButton));
    txStatus = new ElidedLabel(central);
    layout->addWidget(txStatus);
    layout->addWidget(
        buildEndpointRow(central, tr("Receiver IP"), &rxCombo, &rxLight, &rxSdpButton));
    rxStatus = new ElidedLabel(central);
    layout->addWidget(rxStatus);
    deviceLists = new DeviceLists(txCombo, rxCombo, this);
    nmosClient->setFallbacks(deviceLists);
    // The two lambdas read the box when they are called, so the live status works with the address
    // and resource of the present text, not with those at construction.
    liveStatus = new LiveStatus(
        {txCombo, txLight, txStatus}, {rxCombo, rxLight, rxStatus}, deviceLists,
        [this](QComboBox *combo) { return currentNodeAddress(combo); },
        [this](QComboBox *combo) { return currentResourceId(combo); }, this);

    // Each widget made under the parent it stays with: moving a styled widget to another
    // parent polishes it again.
    auto *buttonRow = new QWidget(central);
    connectButton = new QPushButton(tr("Connect (Tx->Rx)"), buttonRow);
    disconnectButton = new QPushButton(tr("Disconnect Rx"), buttonRow);
    aboutButton = new QPushButton(tr("About"), buttonRow);
    plantButton = new QPushButton(tr("Plant\u2026"), buttonRow);
    browseButton = new QPushButton(tr("Browse"), buttonRow);
    registryButton = new QPushButton(tr("Registry\u2026"), buttonRow);
    addDeviceButton = new QPushButton(tr("Add Device"), buttonRow);
    removeDeviceButton = new QPushButton(tr("Remove Device"), buttonRow);

    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(addDeviceButton);
    buttons->addWidget(removeDeviceButton);
    buttons->addStretch(1);
    buttons->addWidget(connectButton);
    buttons->addWidget(disconnectButton);
    buttons->addStretch(1);
    buttons->addWidget(registryButton);
    buttons->addWidget(plantButton);
    buttons->addWidget(browseButton);
    buttons->addWidget(aboutButton);
    // Tab follows the layout: the two rows, then the buttons from left to right.
    const QList<QWidget *> tabOrder {txCombo,       txSdpButton,      rxCombo,
                                     rxSdpButton,   addDeviceButton,  removeDeviceButton,
                                     connectButton, disconnectButton, registryButton,
                                     plantButton,   browseButton,     aboutButton};
    // setTabOrder() links one pair at a time, so the pairs are walked in order: txCombo to
    // txSdpButton, txSdpButton to rxCombo, and so on up to aboutButton.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    layout->addSpacing(8);
    layout->addWidget(buttonRow);
    registryStatus = new ElidedLabel(central);
    layout->addWidget(registryStatus);
    layout->addStretch(1);

    adRotator = new ProductAdRotator(central);
    layout->addWidget(adRotator);

    connect(aboutButton, &QPushButton::clicked, this, &MainWindow::showAboutPanel);
    connect(browseButton, &QPushButton::clicked, this, &MainWindow::openBrowserWindow);
    connect(plantButton, &QPushButton::clicked, this, &MainWindow::openPlantWindow);
    connect(registryButton, &QPushButton::clicked, this, &MainWindow::doChooseRegistry);
    connect(addDeviceButton, &QPushButton::clicked, this, &MainWindow::doAddDevice);
    connect(removeDeviceButton, &QPushButton::clicked, this, &MainWindow::doRemoveDevice);

    nodeMerge = new NodeMerge(deviceLists, this);
    // What the live status learns about a node reaches the lists by the same two calls that
    // checkEndpoint() makes after a box's own probe.
    connect(liveStatus, &LiveStatus::nodeAnswering, deviceLists,
            [this](const QString &address, bool answering) {
                answering ? deviceLists->nodeAnswered(address)
                          : deviceLists->nodeNotAnswering(address);
            });
    // The lists were given just these two boxes, so a box that is not txCombo is the receiver's.
    connect(deviceLists, &DeviceLists::chosenEntryLeft, this,
            [this](QComboBox *box, const QString &why) {
                liveStatus->entryLeft(
                    box == txCombo ? StatusRefresher::Transmitter : StatusRefresher::Receiver, why);
            });
    // Queued: the lists are in the middle of a change.
    connect(
        deviceLists, &DeviceLists::chosenEntryBack, this,
        [this](QComboBox *box) { box == txCombo ? checkTx() : checkRx(); }, Qt::QueuedConnection);

    setCentralWidget(central);
    setWindowTitle(QStringLiteral("%1 - %2").arg(QLatin1String(AppIdentity::applicationName),
                                                 QLatin1String(AppIdentity::vendorWebHost)));

    // The stored texts are not in the boxes yet, so the last used nodes are not asked here; the
    // lights and the live status get their first state. The check timers do not exist yet either,
    // which is why checkTx() and checkRx() test them for null.
    checkTx();
    checkRx();
    presetBoxes();

    txCheckTimer = checkTimer(this, QStringLiteral("txCheckTimer"));
    rxCheckTimer = checkTimer(this, QStringLiteral("rxCheckTimer"));
    connect(txCheckTimer, &QTimer::timeout, this, &MainWindow::checkTx);
    connect(rxCheckTimer, &QTimer::timeout, this, &MainWindow::checkRx);
    // The overload without arguments drops the text the signal carries and keeps the interval that
    // checkTimer() has set.
    connect(txCombo, &QComboBox::editTextChanged, txCheckTimer, QOverload<>::of(&QTimer::start));
    connect(txCombo, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::checkTx);
    connect(rxCombo, &QComboBox::editTextChanged, rxCheckTimer, QOverload<>::of(&QTimer::start));
    connect(rxCombo, QOverload<int>::of(&QComboBox::activated), this, &MainWindow::checkRx);
    connect(txSdpButton, &QPushButton::clicked, this, &MainWindow::showTxSdp);
    connect(rxSdpButton, &QPushButton::clicked, this, &MainWindow::showRxSdp);
    connect(connectButton, &QPushButton::clicked, this, &MainWindow::doConnect);
    connect(disconnectButton, &QPushButton::clicked, this, &MainWindow::doDisconnect);

    // Stands until the registry mode reports a status of its own or its stored URL is refused; see
    // startRegistryMode().
    registryStatus->setFullText(tr("No registry found yet: peer-to-peer discovery"));
    // The multicast sockets and browsers would cost the window's first paint a few ms.
    QTimer::singleShot(0, this, &MainWindow::startDiscoveryWhenShown);

    manualDevices = new ManualDeviceStore(settings, this);
    manualDevices->load();
    if (!manualDevices->devices().isEmpty()) {
        auto *probeTimer = new QTimer(this);
        probeTimer->setObjectName(QStringLiteral("manualDeviceProbeTimer"));
        probeTimer->setSingleShot(true);
        connect(probeTimer, &QTimer::timeout, this, &MainWindow::probeStoredManualDevices);
        probeTimer->start(manualDeviceProbeDelayMs);
    }

    // Named for the tools and tests that drive the window through Qt's object tree.
    const std::pair<QObject *, const char *> parts[] = {
        {txCombo, "txCombo"},
        {rxCombo, "rxCombo"},
        {txLight, "txLight"},
        {rxLight, "rxLight"},
        {txSdpButton, "txSdpButton"},
        {rxSdpButton, "rxSdpButton"},
        {txStatus, "txStatus"},
        {rxStatus, "rxStatus"},
        {connectButton, "connectButton"},
        {disconnectButton, "disconnectButton"},
        {addDeviceButton, "addDeviceButton"},
        {removeDeviceButton, "removeDeviceButton"},
        {registryButton, "registryButton"},
        {registryStatus, "registryStatus"},
        {browseButton, "browseButton"},
        {plantButton, "plantButton"},
        {aboutButton, "aboutButton"},
        {aboutPanel, "aboutPanel"},
        {aboutHideTimer, "aboutHideTimer"},
        {adRotator, "adRotator"},
        {settings, "settings"},
        {deviceLists, "deviceLists"},
        {nodeMerge, "nodeMerge"},
        {manualDevices, "manualDevices"},
    };
    // Comes last because every pointer in the table must be set by now: a null one would be
    // dereferenced here. The check and probe timers are not listed, as they got their names when
    // they were made.
    for (const auto &[part, name] : parts)
        part->setObjectName(QLatin1String(name));
}

// Called from the event loop rather than from the constructor, so that isVisible() can tell
// whether the window has been shown. When it waits, both the next paintEvent() and the timer lead
// to startDiscovery(); the one that comes second finds registryMode set and returns.
void MainWindow::startDiscoveryWhenShown()
{
    if (!isVisible() || painted) {
        startDiscovery();
        return;
    }
    discoveryAfterPaint = true;
    QTimer::singleShot(discoveryAfterPaintLimitMs, this, &MainWindow::startDiscovery);
}

// The flag is cleared before the start is queued, so later repaints queue nothing more.
void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    painted = true;
    if (!discoveryAfterPaint)
        return;
    discoveryAfterPaint = false;
    // After this paint has reached the screen.
    QTimer::singleShot(0, this, &MainWindow::startDiscovery);
}

// An absent or empty setting leaves its box and its preset untouched. The text is also kept in
// presetTx or presetRx, which startDiscovery() compares with the box to see whether the check of
// the starting text is still due.
void MainWindow::presetBoxes()
{
    const std::tuple<QComboBox *, const char *, QString *> boxes[]
        = {{txCombo, "lastTxIp", &presetTx}, {rxCombo, "lastRxIp", &presetRx}};
    for (const auto &[box, key, preset] : boxes) {
        const QString text = settings->value(QLatin1String(key)).toString();
        if (text.isEmpty())
            continue;
        *preset = text;
        // The box emits no change signal while the text is put in, so its listeners do not take it
        // for an edit. The blocker ends with each pass of the loop.
        const QSignalBlocker blocker(box);
        // An entry's text names its entry, which the lists bring later; anything else was
        // typed, and names a node by address.
        if (EndpointChoice::isEntryText(text))
            EndpointChoice::awaitEntry(box, text);
        else
            box->setEditText(text);
    }
}

// Reached from the first paint, the time limit, the registry dialog and the plant window, in
// whatever order they come. startRegistryMode() sets registryMode, so later calls return at once,
// and callers may use registryMode as soon as this returns.
void MainWindow::startDiscovery()
{
    if (registryMode)
        return;
    // The texts the boxes start with are checked once the window has been painted: a check
    // waits for its node.
    QTimer::singleShot(0, this, [this] {
        // An edit since has its own check.
        if (!presetTx.isEmpty() && txCombo->currentText() == std::exchange(presetTx, {}))
            checkTx();
        if (!presetRx.isEmpty() && rxCombo->currentText() == std::exchange(presetRx, {}))
            checkRx();
    });
    startRegistryMode();
    mdnsBrowser = new NMOSMdnsBrowser(this);
    liveStatus->followDiscovery(mdnsBrowser);
    connect(mdnsBrowser, &NMOSMdnsBrowser::nodeSelfReady, this, &MainWindow::onMdnsDeviceFound);
    connect(mdnsBrowser, &NMOSMdnsBrowser::nodeRemoved, nodeMerge, &NodeMerge::removeDiscovered);
    // Started after the connections, so that nothing the browser finds is reported before someone
    // listens.
    mdnsBrowser->start();
}

// The browser goes first, while the objects its signals lead to still exist; left to QObject's
// clean-up of children, it would outlive this class's part of the window. The plant window was not
// made as a child of this one, so it is deleted here, before the plant it shows goes with the
// other children.
MainWindow::~MainWindow()
{
    if (mdnsBrowser) {
        mdnsBrowser->stop();
        delete mdnsBrowser;
        mdnsBrowser = nullptr;
    }
    // The pointer is cleared because hideAboutPanel() and showAboutPanel() test it, and
    // aboutHideTimer lives on until the base class deletes its children.
    delete aboutPanel;
    aboutPanel = nullptr;
    delete plantWindow;
}

// Hands the box, the light and the button back through the pointer arguments, which must not be
// null; the constructor passes the addresses of its members. The row owns what is made here. With
// NoInsert, pressing Return in the box does not add the typed text to its list.
QWidget *MainWindow::buildEndpointRow(QWidget *parent, const QString &labelText, QComboBox **combo,
                                      LightIndicator **light, QPushButton **sdpButton)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *label = new QLabel(labelText, row);
    *combo = new QComboBox(row);
    // Editable through a line edit given to it: setEditable() would also build the list's
    // popup at once, which its first opening builds anyway.
    auto *edit = new QLineEdit(*combo);
    edit->setPalette((*combo)->palette());
    (*combo)->setLineEdit(edit);
    (*combo)->setMinimumWidth(660);
    (*combo)->setInsertPolicy(QComboBox::NoInsert);
    (*combo)->lineEdit()->setPlaceholderText(tr("e.g. 10.0.0.2"));
    *light = new LightIndicator(row);
    *sdpButton = new QPushButton(tr("Show SDP\u2026"), row);

    // Only the box has a stretch factor, so it takes the width the window gains.
    layout->addWidget(label, 0);
    layout->addWidget(*combo, 1);
    layout->addWidget(*light, 0);
    layout->addWidget(*sdpButton, 0);
    return row;
}

// Serves the edit timer, a pick, the preset text and an entry that has come back. Requests made
// while a command runs only set the flag, so several of them become one check, made on the text
// the box holds by then.
void MainWindow::checkTx()
{
    // A pick checks at once; the edit it made need not be checked again.
    if (txCheckTimer)
        txCheckTimer->stop();
    // A check waits for the node: inside a command's wait it would hold the command.
    if (commandsRunning > 0) {
        txCheckWaiting = true;
        return;
    }
    checkEndpoint(txCombo, txLight, QStringLiteral("lastTxIp"), &NmosClient::hasSenders);
}

// Has its own timer, flag, probe and settings key, so a check put off for one box does not cause
// one for the other.
void MainWindow::checkRx()
{
    if (rxCheckTimer)
        rxCheckTimer->stop();
    if (commandsRunning > 0) {
        rxCheckWaiting = true;
        return;
    }
    checkEndpoint(rxCombo, rxLight, QStringLiteral("lastRxIp"), &NmosClient::hasReceivers);
}

// Called when commandsRunning has fallen to zero. Each flag is cleared before its check is queued;
// should another command start before the check runs, checkTx() or checkRx() sets the flag again
// and nothing is lost.
void MainWindow::runWaitingChecks()
{
    // Once the command has returned to the event loop.
    if (std::exchange(txCheckWaiting, false))
        QTimer::singleShot(0, this, &MainWindow::checkTx);
    if (std::exchange(rxCheckWaiting, false))
        QTimer::singleShot(0, this, &MainWindow::checkRx);
}

// The probe is a pointer to a member of NmosClient, so both boxes share this path and differ only
// in the question put to the node. The text can change while the probe waits, so it is read once
// before and compared afterwards.
void MainWindow::checkEndpoint(QComboBox *combo, LightIndicator *light, const QString &settingsKey,
                               NodeProbe probe)
{
    const QString text = combo->currentText().trimmed();
    const QString address = currentNodeAddress(combo);
    bool ok = false;
    QString failure;
    // Text that is no node address (a URL, a path, ...) is never sent anywhere.
    if (!text.isEmpty() && !address.isEmpty()) {
        ok = (nmosClient->*probe)(address, &failure);
        // Checks started while this one waited have already judged the newer text; the
        // light and the stored text must never describe text that has left the box.
        if (combo->currentText().trimmed() != text)
            return;
        if (ok)
            settings->setValue(settingsKey, text);
    }
    // Also reached when nothing was sent: ok is then false and failure empty, so the light goes
    // out but no node is reported as not answering. After a failed probe the lists are told only
    // if there is a failure text and the box names a resource, not just an address.
    light->setOn(ok);
    liveStatus->probeEnded(
        combo == txCombo ? StatusRefresher::Transmitter : StatusRefresher::Receiver, ok, failure);
    // An entry's node that does not answer there may at another of its addresses.
    if (ok)
        deviceLists->nodeAnswered(address);
    else if (!failure.isEmpty() && !currentResourceId(combo).isEmpty())
        deviceLists->nodeNotAnswering(address);
}

// Worked out from the box at each call. An empty result means that the text names no node, and
// checkEndpoint() then sends nothing.
QString MainWindow::currentNodeAddress(QComboBox *combo)
{
    return EndpointChoice::of(combo).nodeAddress;
}

// checkEndpoint() takes a filled id as the sign that the box holds an entry, whose node may be
// tried at another address.
QString MainWindow::currentResourceId(QComboBox *combo)
{
    return EndpointChoice::of(combo).resourceId;
}

// Both the window's own commands and the plant window's draw on this list: a button left out of it
// would stay usable while a command runs.
QList<QPushButton *> MainWindow::windowButtons() const
{
    return {txSdpButton,      rxSdpButton,    addDeviceButton, removeDeviceButton, connectButton,
            disconnectButton, registryButton, plantButton,     browseButton,       aboutButton};
}

QList<QPushButton *> MainWindow::commandButtons() const
{
    // Gathered anew for each command, as the plant window may have been made since the last one.
    QList<QPushButton *> buttons = windowButtons();
    // One command at a time over both windows.
    if (plantWindow)
        buttons += plantWindow->commandButtons();
    return buttons;
}

// Holds up the constructor, and with it the window, until the operator has answered the box.
// Without an offer no box appears. Closing the box or choosing Later leaves clickedButton()
// different from download, so nothing is fetched.
void MainWindow::checkForUpdates()
{
    QSettings store(QString::fromLatin1(AppIdentity::organisationName),
                    QString::fromLatin1(AppIdentity::applicationName));
    UpdateCheck check(store);
    const std::optional<UpdateCheck::Offer> offer = check.run();
    if (!offer)
        return;

    auto *box = new QMessageBox(this);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QString::fromLatin1(AppIdentity::applicationName));
    box->setText(tr("A new version is available.\nVersion: %1 \nWould you like to download now?")
                     .arg(offer->version));
    QPushButton *download = box->addButton(tr("Download"), QMessageBox::AcceptRole);
    box->addButton(tr("Later"), QMessageBox::RejectRole);
    box->exec();
    if (box->clickedButton() == download)
        check.download(*offer);
}

// The guards last until the report's message box has been closed, as showReport() returns only
// then. They end in reverse order: the merge hold, the patching mark, and last the command, whose
// end lets the waiting checks run.
void MainWindow::doConnect()
{
    const Command command(this);
    const LiveStatus::Patching patching(liveStatus,
                                        {StatusRefresher::Transmitter, StatusRefresher::Receiver});
    const NodeMerge::Hold hold(nodeMerge);
    // The choices are taken from the boxes as arguments, before run() begins to wait for the
    // nodes.
    showReport(
        tr("Connect"),
        ConnectWorkflow(*nmosClient).run(EndpointChoice::of(txCombo), EndpointChoice::of(rxCombo)));
}

// Only the receiver is marked as being patched, since the transmitter's box plays no part in this
// command.
void MainWindow::doDisconnect()
{
    const Command command(this);
    const LiveStatus::Patching patching(liveStatus, {StatusRefresher::Receiver});
    const NodeMerge::Hold hold(nodeMerge);
    showReport(tr("Disconnect"), DisconnectWorkflow(*nmosClient).run(EndpointChoice::of(rxCombo)));
}

// Takes the command lock and the merge hold but, unlike doConnect(), no patching mark. Both last
// until the dialog or the report has been closed.
void MainWindow::showTxSdp()
{
    const Command command(this);
    const NodeMerge::Hold hold(nodeMerge);
    showSdp(SdpWorkflow(*nmosClient).sender(EndpointChoice::of(txCombo)));
}

void MainWindow::showRxSdp()
{
    const Command command(this);
    const NodeMerge::Hold hold(nodeMerge);
    showSdp(SdpWorkflow(*nmosClient).receiver(EndpointChoice::of(rxCombo)));
}

// An empty SDP stands for failure. The report is then shown with no command title to fall back on,
// so the title has to come from view.failure itself.
void MainWindow::showSdp(const SdpWorkflow::View &view)
{
    if (view.sdp.isEmpty()) {
        showReport(QString(), view.failure);
        return;
    }
    SdpDialog dialog(view.title, view.sdp, this, view.note);
    dialog.exec();
}

// The boxes are modal, so the caller's guards stay in force while one is open. The switch has no
// default: a kind added to PatchReport shows nothing until it gets a case here.
void MainWindow::showReport(const QString &commandTitle, const PatchReport &report)
{
    const QString title = report.title.isEmpty() ? commandTitle : report.title;
    switch (report.kind) {
    case PatchReport::Nothing:
        return;
    case PatchReport::Information:
        QMessageBox::information(this, title, report.text, QMessageBox::Ok);
        return;
    case PatchReport::Warning:
        QMessageBox::warning(this, title, report.text, QMessageBox::Ok);
        return;
    case PatchReport::Critical:
        QMessageBox::critical(this, title, report.text, QMessageBox::Ok);
        return;
    }
}

// A document without a usable id does not drop the node: it is merged under its service name and
// URL with an empty id.
void MainWindow::onMdnsDeviceFound(QString serviceName, QUrl url, QJsonDocument selfDoc)
{
    // IS-04 resource_core: "id" is the node's id.
    const QString nodeId = selfDoc.object().value(QLatin1String("id")).toString();
    nodeMerge->mergeDiscovered(serviceName, url,
                               NmosApi::isResourceId(nodeId) ? nodeId : QString());
}

// The answer comes later, so listed is captured as it is now, while the lambda asks the store
// again when called. For a device not in the store the lambda yields true; for a stored one it
// yields true only while the store still holds it.
void MainWindow::probeManualDevice(const ManualDevice &device,
                                   std::function<void(const QString &failure)> nothingListed)
{
    // A listed device that the operator removes while its node answers must not bring its
    // entries back.
    const bool listed = manualDevices->contains(device);
    nodeMerge->mergeManual(
        device, [this, device, listed] { return !listed || manualDevices->contains(device); },
        std::move(nothingListed));
}

void MainWindow::openBrowserWindow()
{
    // Made at the first press and kept, so later presses show the same window.
    if (!browserWindow)
        browserWindow = new BrowserWindow;
    browserWindow->show();
}

// If the panel is shown at 0 ms and the button pressed at 2000 ms, the timer starts over and the
// panel goes at about 4500 ms.
void MainWindow::showAboutPanel()
{
    if (!aboutPanel)
        return;
    aboutPanel->show();
    aboutHideTimer->start(aboutPanelShowMs);
}

void MainWindow::hideAboutPanel()
{
    if (aboutPanel)
        aboutPanel->hide();
}

// Also shows the panel for the first time, while the rest of the window has yet to be built. The
// timer can fire only when an event loop runs, so a slow start keeps the panel up longer than its
// 2500 ms.
void MainWindow::buildAboutPanel()
{
    aboutPanel = createAboutPanel(this);
    aboutHideTimer = new QTimer(this);
    aboutHideTimer->setSingleShot(true);
    connect(aboutHideTimer, &QTimer::timeout, this, &MainWindow::hideAboutPanel);
    aboutPanel->show();
    aboutHideTimer->start(aboutPanelShowMs);
}
