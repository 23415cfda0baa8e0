#include "app/mainwindow.h"

#include "app/endpointchoice.h"
#include "nmos/statusrefresher.h"
#include "nodemodel.h"
#include "simnode.h"
#include "simregistry.h"
#include "simulator.h"
#include "support/fakenode.h"
#include "support/fakeregistry.h"
#include "support/mainwindowaccess.h"
#include "support/modalcapture.h"
#include "support/nodefixture.h"
#include "support/simplant.h"
#include "support/zeroconfpeer.h"
#include "widgets/elidedlabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

constexpr int listedTimeoutMs = 10000;
// The fixture's transmitter has two senders labelled Cam1, each listed with its id's end.
const QString cam1 = QStringLiteral("Cam1 [00000001]");
const QString otherCam1 = QStringLiteral("Cam1 [00000007]");

QJsonObject nodeResource(const QString &id, const QString &label, const FakeNode &api)
{
    const QJsonObject endpoint {{"host", "127.0.0.1"},
                                {"port", api.port()},
                                {"protocol", "http"},
                                {"authorization", false}};
    return {
        {"id", id},
        {"label", label},
        {"api",
         QJsonObject {{"versions", QJsonArray {"v1.3"}}, {"endpoints", QJsonArray {endpoint}}}}};
}

QJsonObject withLabel(QJsonObject resource, const QString &label)
{
    resource.insert("label", label);
    return resource;
}

QJsonObject resourceLabelled(const QJsonArray &list, const QString &label)
{
    for (const QJsonValue &value : list) {
        if (value.toObject().value("label").toString() == label)
            return value.toObject();
    }
    qFatal("no resource labelled %s", qPrintable(label));
}

// A registry that lists the fixtures' transmitter and receiver nodes: each node's Node API at
// its own fake node, each device controlled at a third fake node, as a registry may name a
// Connection API anywhere.
struct RegistryBench
{
    NodeFixture txNode {QStringLiteral("transmitter-node")};
    NodeFixture rxNode {QStringLiteral("receiver-node")};
    FakeNode tx;
    FakeNode rx;
    FakeNode controls;
    FakeRegistry registry;

    RegistryBench()
    {
        txNode.serve(tx);
        rxNode.serve(rx);
        // PATCHes of any staged endpoint answer 200 there.
        txNode.serve(controls);
        rxNode.serve(controls);
        list(registry, "Tx", "Rx");
    }

    // Lists the two nodes on the registry under these names.
    void list(FakeRegistry &on, const QString &txName, const QString &rxName) const
    {
        const QJsonObject txDoc = txNode.document(tx.address());
        const QJsonObject rxDoc = rxNode.document(rx.address());
        QJsonArray devices;
        for (const QJsonObject &doc :
             {txNode.document(controls.address()), rxNode.document(controls.address())}) {
            for (const QJsonValue &device : doc.value("devices").toArray())
                devices.append(device);
        }
        on.setList(
            "/nodes",
            {nodeResource(nodeIdOf(txDoc), txName, tx), nodeResource(nodeIdOf(rxDoc), rxName, rx)});
        on.setList("/devices", devices);
        on.setList("/senders", txDoc.value("senders").toArray());
        on.setList("/flows", txDoc.value("flows").toArray());
        on.setList("/receivers", rxDoc.value("receivers").toArray());
    }

    static QString nodeIdOf(const QJsonObject &doc)
    {
        return doc.value("devices").toArray().first().toObject().value("node_id").toString();
    }

    QString txEntry(const QString &label, const QString &name = QStringLiteral("Tx")) const
    {
        return QStringLiteral("%1 (%2-%3)").arg(name, tx.address(), label);
    }
    QString rxEntry(const QString &label) const
    {
        return QStringLiteral("Rx (%1-%2)").arg(rx.address(), label);
    }
    QJsonObject sender(const QString &label) const
    {
        return resourceLabelled(txNode.document(tx.address()).value("senders").toArray(), label);
    }
    QJsonObject receiver(const QString &label) const
    {
        return resourceLabelled(rxNode.document(rx.address()).value("receivers").toArray(), label);
    }
};

// In the boxes' order, which is QString's.
QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

QStringList texts(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// Fills the Registry dialog; an empty URL chooses discovery.
ModalCapture::Action fillRegistryDialog(const QString &url, QString *errorShown = nullptr)
{
    return [url, errorShown](QDialog *dialog) {
        dialog->findChild<QCheckBox *>("useDiscoveryBox")->setChecked(url.isEmpty());
        dialog->findChild<QLineEdit *>("registryUrlEdit")->setText(url);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        auto *error = dialog->findChild<QLabel *>("registryError");
        if (errorShown && !error->isHidden())
            *errorShown = error->text();
        if (dialog->isVisible())
            dialog->reject();
    };
}

QPushButton *registryButton(MainWindow &window)
{
    return window.findChild<QPushButton *>("registryButton");
}

void chooseRegistry(MainWindow &window, const QString &url, QString *errorShown = nullptr)
{
    ModalCapture modals({fillRegistryDialog(url, errorShown)});
    registryButton(window)->click();
}

// Chooses the bench's registry; true once both its subscriptions are open and the boxes list
// the first Cam1 and Mon1.
bool listedFromRegistry(RegistryBench &bench, MainWindow &window)
{
    chooseRegistry(window, bench.registry.baseUrl().toString());
    const MainWindowAccess access(window);
    return QTest::qWaitFor(
        [&] {
            return bench.registry.openSockets("/senders") > 0
                && bench.registry.openSockets("/receivers") > 0
                && access.txCombo()->findText(bench.txEntry(cam1)) >= 0
                && access.rxCombo()->findText(bench.rxEntry("Mon1")) >= 0;
        },
        listedTimeoutMs);
}

// Two simulated nodes with two of each endpoint, listed by a simulated registry.
SimOptions simulatedPlant(bool nodeApi, bool groupHints)
{
    SimOptions options = testNodes(2, QStringLiteral("studio"));
    options.endpoints = {2, 2, 2, 2, 2, 2};
    options.groupHints = groupHints;
    options.registry.enabled = true;
    options.registry.nodesWithoutNodeApi = !nodeApi;
    return options;
}

QString idLabelled(const SimNode &node, ResourceKind kind, const QString &label)
{
    for (const QString &id : node.model().ids(kind)) {
        if (node.model().label(kind, id) == label)
            return id;
    }
    return {};
}

// The sender the receiver of this label is active from, as its node lists it.
QString activeSender(const SimNode &rx, const QString &receiverLabel)
{
    const QJsonObject subscription
        = rx.model()
              .find(ResourceKind::Receiver, idLabelled(rx, ResourceKind::Receiver, receiverLabel),
                    QUrl(QStringLiteral("http://") + rx.address()))
              .value("subscription")
              .toObject();
    return subscription.value("active").toBool() ? subscription.value("sender_id").toString()
                                                 : QString();
}

int sdpCount(const QList<ModalRecord> &seen)
{
    return seen.size() == 1 && seen.first().kind == QLatin1String("SdpDialog")
        ? seen.first().text.count(QLatin1String("v=0"))
        : -1;
}

} // namespace

// The main window reading the plant from a registry: the Registry dialog and its setting,
// entries that follow the registry's grains, and patches through the devices' controls.
class tst_MainWindowRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void dialogStoresTheUrl();
    void refusedUrlStoresNothing();
    void grainsKeepTheOperatorsChoice();
    void connectPatchesTheDevicesControls();
    void simulatedPlantPatchedThroughTheRegistry_data();
    void simulatedPlantPatchedThroughTheRegistry();
    void outsidePatchRefreshesTheStatusAtOnce();
    void failingRegistryFallsBackToPeerToPeer();
    void discoveredRegistryFailsOver();
    void closedWhileReading();
};

void tst_MainWindowRegistry::init()
{
    QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck")).clear();
}

void tst_MainWindowRegistry::dialogStoresTheUrl()
{
    RegistryBench bench;
    MainWindow window;
    MainWindowAccess access(window);
    const QString url = bench.registry.baseUrl().toString();

    chooseRegistry(window, url);
    QCOMPARE(access.settings()->value("registryUrl").toString(), url);
    QTRY_COMPARE_WITH_TIMEOUT(access.txCombo()->findText(bench.txEntry(cam1)) >= 0, true,
                              listedTimeoutMs);
    auto *status = window.findChild<ElidedLabel *>("registryStatus");
    QVERIFY2(status->fullText().contains(url), qPrintable(status->fullText()));

    // Back to discovery: the registry's entries leave, the setting is empty again.
    chooseRegistry(window, QString());
    QCOMPARE(access.settings()->value("registryUrl").toString(), QString());
    QCOMPARE(access.txCombo()->count(), 0);

    // A window started later reads the stored registry at once.
    access.settings()->setValue("registryUrl", url);
    MainWindow later;
    MainWindowAccess laterAccess(later);
    QTRY_COMPARE_WITH_TIMEOUT(laterAccess.rxCombo()->findText(bench.rxEntry("Mon1")) >= 0, true,
                              listedTimeoutMs);
}

void tst_MainWindowRegistry::refusedUrlStoresNothing()
{
    MainWindow window;
    MainWindowAccess access(window);
    access.settings()->setValue("registryUrl", QString());

    for (const QString &url :
         {QStringLiteral("ftp://10.0.0.9/x-nmos/query/v1.3"),
          QStringLiteral("http://10.0.0.9/x-nmos/query/v1.3?a=b"), QStringLiteral("http://[::1")}) {
        QString error;
        chooseRegistry(window, url, &error);
        QVERIFY2(!error.isEmpty(), qPrintable(url));
        QVERIFY(!access.settings()->contains("registryUrl")
                || access.settings()->value("registryUrl").toString().isEmpty());
    }
}

void tst_MainWindowRegistry::grainsKeepTheOperatorsChoice()
{
    RegistryBench bench;
    MainWindow window;
    MainWindowAccess access(window);
    QVERIFY(listedFromRegistry(bench, window));
    QComboBox *tx = access.txCombo();
    QComboBox *rx = access.rxCombo();
    QTRY_COMPARE(texts(tx),
                 sorted({bench.txEntry(cam1), bench.txEntry(otherCam1), bench.txEntry("Cam2"),
                         bench.txEntry("Cam2 Clean")}));

    // The operator picks a transmitter entry and types over the receiver box.
    const QString cam1Id = bench.sender("Cam1").value("id").toString();
    tx->setCurrentIndex(tx->findText(bench.txEntry(cam1)));
    rx->setCurrentIndex(rx->findText(bench.rxEntry("Mon1")));
    rx->setEditText(QStringLiteral("10.0.0.9"));

    // Other entries come, go and are relabelled.
    QJsonObject added = bench.sender("Cam2");
    added.insert("id", "5e000000-0000-4000-8000-0000000000a1");
    added.insert("label", "Cam0 New");
    bench.registry.sendGrain("/senders",
                             {{{}, added},
                              {bench.sender("Cam2 Clean"), {}},
                              {bench.sender("Cam2"), withLabel(bench.sender("Cam2"), "Cam3")}});
    bench.registry.sendGrain(
        "/receivers",
        {{bench.receiver("Mon3"), {}},
         {bench.receiver("MV In"), withLabel(bench.receiver("MV In"), "Mon0")}});
    QTRY_COMPARE(texts(tx),
                 sorted({bench.txEntry("Cam0 New"), bench.txEntry(cam1), bench.txEntry(otherCam1),
                         bench.txEntry("Cam3")}));
    QTRY_COMPARE(texts(rx),
                 sorted({bench.rxEntry("Mon0"), bench.rxEntry("Mon1"), bench.rxEntry("Mon2")}));
    QCOMPARE(tx->currentText(), bench.txEntry(cam1));
    QCOMPARE(EndpointChoice::of(tx).resourceId, cam1Id);
    QCOMPARE(rx->currentText(), QStringLiteral("10.0.0.9"));

    // The chosen entry itself is relabelled: it stays chosen under its new text, and the other
    // sender labelled "Cam1", the only one now, is listed by its label alone.
    bench.registry.sendGrain("/senders",
                             {{bench.sender("Cam1"), withLabel(bench.sender("Cam1"), "Cam9")}});
    QTRY_COMPARE(tx->currentText(), bench.txEntry("Cam9"));
    QCOMPARE(texts(tx),
             sorted({bench.txEntry("Cam0 New"), bench.txEntry("Cam1"), bench.txEntry("Cam3"),
                     bench.txEntry("Cam9")}));
    QCOMPARE(EndpointChoice::of(tx).resourceId, cam1Id);
    QCOMPARE(rx->currentText(), QStringLiteral("10.0.0.9"));
}

void tst_MainWindowRegistry::connectPatchesTheDevicesControls()
{
    RegistryBench bench;
    MainWindow window;
    MainWindowAccess access(window);
    QVERIFY(listedFromRegistry(bench, window));
    QComboBox *tx = access.txCombo();
    QComboBox *rx = access.rxCombo();
    tx->setCurrentIndex(tx->findText(bench.txEntry(cam1)));
    rx->setCurrentIndex(rx->findText(bench.rxEntry("Mon1")));
    bench.tx.clearRequests();
    bench.rx.clearRequests();
    bench.controls.clearRequests();

    ModalCapture modals;
    access.connectButton()->click();

    const QString mon1 = bench.receiver("Mon1").value("id").toString();
    const QString monAudio = bench.receiver("Mon Audio").value("id").toString();
    const QString monTimecode = bench.receiver("Mon Timecode").value("id").toString();
    QList<QByteArray> patches;
    for (const QByteArray &line : bench.controls.requestLines()) {
        if (line.startsWith("PATCH "))
            patches.append(line);
    }
    QCOMPARE(patches,
             QList<QByteArray>({"PATCH " + stagedPath("receivers", mon1),
                                "PATCH " + stagedPath("receivers", monAudio),
                                "PATCH " + stagedPath("receivers", monTimecode)}));
    // The nodes' Node APIs are not asked: the registry told everything but the SDP.
    for (const FakeNode *node : {&bench.tx, &bench.rx}) {
        for (const QByteArray &line : node->requestLines())
            QVERIFY2(line.startsWith("GET ") && !line.contains("/x-nmos/node/"), line.constData());
    }
    QVERIFY2(modals.seen().isEmpty(),
             modals.seen().isEmpty() ? "" : toString(modals.seen().first()));
}

void tst_MainWindowRegistry::simulatedPlantPatchedThroughTheRegistry_data()
{
    QTest::addColumn<bool>("nodeApi");
    QTest::addColumn<bool>("groupHints");
    QTest::newRow("nodes_with_node_api") << true << false;
    QTest::newRow("nodes_without_node_api") << false << false;
    QTest::newRow("group_hints") << true << true;
    QTest::newRow("nodes_without_node_api_group_hints") << false << true;
}

// Connect, both Show SDP, Disconnect and the status lines with the registry and the devices'
// Connection APIs alone: no node's Node API is asked, whether it has one or not. The second
// video endpoints are chosen; with group hints every endpoint is on one device, and only the
// hints pair "Video 2" with "Audio 2" and "ANC 2".
void tst_MainWindowRegistry::simulatedPlantPatchedThroughTheRegistry()
{
    QFETCH(bool, nodeApi);
    QFETCH(bool, groupHints);
    const SimOptions options = simulatedPlant(nodeApi, groupHints);
    const std::unique_ptr<Simulator> simulator = startedSimulator(options);
    QVERIFY(simulator);
    SimRegistry registry(options.registry, QHostAddress(QHostAddress::LocalHost));
    QList<QByteArray> nodeApiRequests;
    for (SimNode *node : simulator->nodes()) {
        registry.addNode(node);
        connect(node, &SimNode::requestAnswered, this,
                [&nodeApiRequests](const QByteArray &method, const QByteArray &target) {
                    if (target.contains("/x-nmos/node/"))
                        nodeApiRequests.append(method + ' ' + target);
                });
    }
    QString error;
    QVERIFY2(registry.start(false, &error), qPrintable(error));
    const SimNode &tx = *simulator->nodes().at(0);
    const SimNode &rx = *simulator->nodes().at(1);

    MainWindow window;
    MainWindowAccess access(window);
    chooseRegistry(window, registry.baseUrl());
    const QString txEntry = QStringLiteral("studio-1 (%1-Video 2)").arg(tx.address());
    const QString rxEntry = QStringLiteral("studio-2 (%1-Video 2)").arg(rx.address());
    QComboBox *txBox = access.txCombo();
    QComboBox *rxBox = access.rxCombo();
    QTRY_COMPARE_WITH_TIMEOUT(txBox->findText(txEntry) >= 0 && rxBox->findText(rxEntry) >= 0, true,
                              listedTimeoutMs);
    txBox->setCurrentIndex(txBox->findText(txEntry));
    rxBox->setCurrentIndex(rxBox->findText(rxEntry));
    auto *txStatus = window.findChild<ElidedLabel *>(QStringLiteral("txStatus"));
    auto *rxStatus = window.findChild<ElidedLabel *>(QStringLiteral("rxStatus"));
    QTRY_COMPARE(rxStatus->fullText(), QStringLiteral("Not receiving"));
    QVERIFY(access.rxLight()->isOn());

    {
        ModalCapture modals;
        access.connectButton()->click();
        QCOMPARE(modals.seen(), QList<ModalRecord>());
    }
    for (const char *essence : {"Video 2", "Audio 2", "ANC 2"})
        QCOMPARE(activeSender(rx, essence), idLabelled(tx, ResourceKind::Sender, essence));
    QCOMPARE(activeSender(rx, "Audio 1"), QString());
    // The lines follow the registry's grains.
    QTRY_COMPARE(rxStatus->fullText(),
                 QStringLiteral("Receiving Video 2 from studio-1 (video, audio, data)"));
    QTRY_COMPARE(txStatus->fullText(), QStringLiteral("Sending (video, audio, data)"));

    {
        ModalCapture modals;
        access.txSdpButton()->click();
        QCOMPARE(sdpCount(modals.seen()), 3);
    }
    {
        ModalCapture modals;
        access.rxSdpButton()->click();
        QCOMPARE(sdpCount(modals.seen()), 3);
    }
    {
        ModalCapture modals;
        access.disconnectButton()->click();
        QCOMPARE(modals.seen(), QList<ModalRecord>());
    }
    for (const char *essence : {"Video 2", "Audio 2", "ANC 2"})
        QCOMPARE(activeSender(rx, essence), QString());
    QTRY_COMPARE(rxStatus->fullText(), QStringLiteral("Not receiving"));
    QCOMPARE(nodeApiRequests, QList<QByteArray>());
}

// With the refresh period far off, only the registry's grain can change the rows: a
// receiver's subscription another controller patched shows at once, and no node is asked.
void tst_MainWindowRegistry::outsidePatchRefreshesTheStatusAtOnce()
{
    RegistryBench bench;
    MainWindow window;
    MainWindowAccess access(window);
    window.findChild<StatusRefresher *>(QStringLiteral("statusRefresher"))->setPeriod(3600 * 1000);
    QVERIFY(listedFromRegistry(bench, window));
    QComboBox *rx = access.rxCombo();
    rx->setCurrentIndex(rx->findText(bench.rxEntry("Mon1")));
    auto *rxStatus = window.findChild<ElidedLabel *>(QStringLiteral("rxStatus"));
    // From the registry's resources: no node is asked.
    QTRY_COMPARE(rxStatus->fullText(), QStringLiteral("Not receiving"));
    const auto asked = [&bench] {
        for (const FakeNode *node : {&bench.tx, &bench.rx, &bench.controls}) {
            if (!node->requestLines().isEmpty())
                return true;
        }
        return false;
    };
    bench.tx.clearRequests();
    bench.rx.clearRequests();
    bench.controls.clearRequests();
    // As every node does, the patch changes the receiver's version with its subscription.
    QJsonObject patched = bench.receiver("Mon1");
    patched.insert("subscription",
                   QJsonObject {{"sender_id", bench.sender("Cam1").value("id")}, {"active", true}});
    patched.insert("version", QStringLiteral("1798668777:1"));
    bench.registry.sendGrain("/receivers", {{bench.receiver("Mon1"), patched}});
    QTRY_COMPARE(rxStatus->fullText(), QStringLiteral("Receiving Cam1 from Tx (video)"));
    QVERIFY(!asked());
}

void tst_MainWindowRegistry::failingRegistryFallsBackToPeerToPeer()
{
    // Under Wine the registry's closed WebSocket is not reported; a real Windows must show it.
    if (qEnvironmentVariableIsSet("WINEPREFIX"))
        QSKIP("under Wine a dropped registry socket goes unseen");
    RegistryBench bench;
    MainWindow window;
    MainWindowAccess access(window);
    // A node discovery found before, at the registry's address of the transmitter node.
    access.mdnsDeviceFound(QStringLiteral("Studio Tx"),
                           QUrl(bench.tx.url(QByteArray(nodeApiPath) + "/self")));
    access.settleMerges();
    const QString discovered = QStringLiteral("Studio Tx (%1-%2)").arg(bench.tx.address(), cam1);
    QCOMPARE(access.txCombo()->findText(discovered) >= 0, true);

    chooseRegistry(window, bench.registry.baseUrl().toString());
    // One node, one address: the registry's entries take the discovered ones' place.
    QTRY_COMPARE_WITH_TIMEOUT(access.txCombo()->findText(bench.txEntry(cam1)) >= 0, true,
                              listedTimeoutMs);
    QCOMPARE(access.txCombo()->findText(discovered), -1);

    // The registry goes down: a listing fails, and with no registry left the lists hold what
    // peer-to-peer discovery found.
    bench.registry.failWith(503);
    // The client lists again when a socket drops.
    bench.registry.closeSockets();
    QTRY_COMPARE_WITH_TIMEOUT(access.txCombo()->findText(discovered) >= 0, true, listedTimeoutMs);
    QCOMPARE(access.txCombo()->findText(bench.txEntry(cam1)), -1);
    auto *status = window.findChild<ElidedLabel *>("registryStatus");
    const QString url = bench.registry.baseUrl().toString();
    QTRY_COMPARE(status->fullText(),
                 QStringLiteral("Peer-to-peer discovery: registry %1 answered with a server error")
                     .arg(url));
    // The whole text, with the retry, in the tooltip.
    QVERIFY2(status->toolTip().startsWith(status->fullText() + " ("),
             qPrintable(status->toolTip()));

    // It comes back: tried again after a second, and used again as soon as it answers.
    bench.registry.failWith(0);
    QTRY_COMPARE_WITH_TIMEOUT(access.txCombo()->findText(bench.txEntry(cam1)) >= 0, true,
                              listedTimeoutMs);
    QCOMPARE(access.txCombo()->findText(discovered), -1);
    QTRY_COMPARE(status->fullText(), QStringLiteral("Registry %1, set by hand").arg(url));
}

void tst_MainWindowRegistry::discoveredRegistryFailsOver()
{
#ifndef Q_OS_LINUX
    QSKIP("announces the registries with a Linux python3-zeroconf peer");
#endif
    RegistryBench bench;
    FakeRegistry backup;
    bench.list(backup, "Tx B", "Rx B");
    ZeroconfPeer peer;
    QVERIFY2(peer.start(), qPrintable(peer.errors()));
    const QJsonObject txt {{"api_proto", "http"}, {"api_ver", "v1.2,v1.3"}, {"api_auth", "false"}};
    QJsonObject first = txt;
    first.insert("pri", "10");
    QJsonObject second = txt;
    second.insert("pri", "20");

    MainWindow window;
    MainWindowAccess access(window);
    QVERIFY2(peer.registerService("registry-a", "_nmos-query._tcp.local.",
                                  bench.registry.baseUrl().port(), first),
             qPrintable(peer.errors()));
    QVERIFY2(peer.registerService("registry-b", "_nmos-query._tcp.local.", backup.baseUrl().port(),
                                  second),
             qPrintable(peer.errors()));
    QComboBox *tx = access.txCombo();
    auto *status = window.findChild<ElidedLabel *>("registryStatus");
    // The lower pri first.
    QTRY_COMPARE_WITH_TIMEOUT(tx->findText(bench.txEntry(cam1)) >= 0, true, listedTimeoutMs);
    const QString urlA = QStringLiteral("http://127.0.0.1:%1/x-nmos/query/v1.3")
                             .arg(bench.registry.baseUrl().port());
    const QString urlB
        = QStringLiteral("http://127.0.0.1:%1/x-nmos/query/v1.3").arg(backup.baseUrl().port());
    QCOMPARE(status->fullText(), QStringLiteral("Registry %1, found by multicast DNS").arg(urlA));
    QTRY_COMPARE_WITH_TIMEOUT(bench.registry.openSockets("/senders"), 1, listedTimeoutMs);

    // It fails: the next one takes over, and the window says so.
    bench.registry.failWith(503);
    bench.registry.closeSockets();
    QTRY_COMPARE_WITH_TIMEOUT(tx->findText(bench.txEntry(cam1, "Tx B")) >= 0, true,
                              listedTimeoutMs);
    QCOMPARE(tx->findText(bench.txEntry(cam1)), -1);
    QCOMPARE(status->fullText(),
             QStringLiteral("Registry %1, found by multicast DNS: registry %2 answered with a "
                            "server error")
                 .arg(urlB, urlA));
    QTRY_COMPARE_WITH_TIMEOUT(backup.openSockets("/senders"), 1, listedTimeoutMs);

    // With none left: peer-to-peer discovery, which found nothing here.
    backup.failWith(503);
    backup.closeSockets();
    QTRY_COMPARE_WITH_TIMEOUT(tx->count(), 0, listedTimeoutMs);
    QVERIFY2(status->fullText().startsWith("Peer-to-peer discovery: registry "),
             qPrintable(status->fullText()));
}

// The window goes while the registry is being read, and while a grain is on its way: the
// reader's thread ends with it, and nothing the reader still says reaches the lists.
void tst_MainWindowRegistry::closedWhileReading()
{
    RegistryBench bench;
    {
        MainWindow window;
        chooseRegistry(window, bench.registry.baseUrl().toString());
        QTRY_VERIFY(bench.registry.answered() > 0);
    }
    {
        MainWindow window;
        MainWindowAccess access(window);
        chooseRegistry(window, bench.registry.baseUrl().toString());
        QTRY_COMPARE_WITH_TIMEOUT(bench.registry.openSockets("/senders"), 1, listedTimeoutMs);
        QTRY_VERIFY(access.txCombo()->findText(bench.txEntry(cam1)) >= 0);
        bench.registry.sendGrain("/senders", {{bench.sender("Cam1"), {}}});
    }
    QTRY_COMPARE(bench.registry.openSockets("/senders"), 0);
}

QTEST_MAIN(tst_MainWindowRegistry)
#include "tst_mainwindowregistry.moc"
