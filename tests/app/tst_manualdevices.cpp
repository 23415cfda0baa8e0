#include "app/mainwindow.h"

#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/mainwindowaccess.h"
#include "support/modalcapture.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

#include <utility>

namespace {

QSettings store()
{
    return QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck"));
}

QStringList keysOf(const QList<ManualDevice> &devices)
{
    QStringList keys;
    for (const ManualDevice &device : devices)
        keys.append(device.key());
    return keys;
}

// The stored array as "address:port" per entry, read back the way QSettings stores it.
QStringList storedKeys()
{
    QSettings settings = store();
    QStringList keys;
    const int count = settings.beginReadArray(QStringLiteral("manualDevices"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        keys.append(settings.value("address").toString() + ':' + settings.value("port").toString());
    }
    settings.endArray();
    return keys;
}

void storeDevices(const QList<ManualDevice> &devices)
{
    QSettings settings = store();
    settings.beginWriteArray(QStringLiteral("manualDevices"));
    for (int i = 0; i < devices.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue("address", devices.at(i).address);
        settings.setValue("port", devices.at(i).port);
    }
    settings.endArray();
}

void clickButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox *>()->button(which)->click();
}

// Closes a message box that must offer one button only.
void clickOnlyButton(QDialog *modal)
{
    auto *box = qobject_cast<QMessageBox *>(modal);
    QVERIFY(box);
    QCOMPARE(box->buttons().size(), 1);
    box->buttons().first()->click();
}

ModalCapture::Action fillAddDialog(const QString &address, int port, bool accept)
{
    return [=](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("addressEdit"))->setText(address);
        dialog->findChild<QSpinBox *>(QStringLiteral("portBox"))->setValue(port);
        clickButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    };
}

} // namespace

Q_DECLARE_METATYPE(QList<ManualDevice>)

class tst_ManualDevices : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void savedArrayLayout();
    void load_data();
    void load();
    void damagedArraySizeIsBounded();
    void emptyAddressGoneAtNextSave();
    void startupProbeTimer();
    void startupProbe_data();
    void startupProbe();

    void addDialogLayout();
    void add_data();
    void add();
    void removeDialogLists();
    void removeTakesEveryEntryOfTheDevice();
    void removeWhileTheListChanges();
    void removeCancelled();
    void removeLastLeavesEmptyArray();
};

void tst_ManualDevices::init()
{
    store().clear();
}

void tst_ManualDevices::savedArrayLayout()
{
    MainWindow window;
    MainWindowAccess access(window);
    access.manualDevices() = {{"10.0.0.5", 80}, {"studio-b.local", 8080}};
    access.saveManualDevices();

    QSettings settings = store();
    QCOMPARE(settings.value("manualDevices/size").toInt(), 2);
    QCOMPARE(settings.value("manualDevices/1/address").toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(settings.value("manualDevices/1/port").toInt(), 80);
    QCOMPARE(settings.value("manualDevices/2/address").toString(),
             QStringLiteral("studio-b.local"));
    QCOMPARE(settings.value("manualDevices/2/port").toInt(), 8080);
    settings.beginGroup("manualDevices");
    QCOMPARE(settings.childGroups(), QStringList({"1", "2"}));
    settings.beginGroup("1");
    QCOMPARE(settings.childKeys(), QStringList({"address", "port"}));
}

void tst_ManualDevices::load_data()
{
    // Raw entries as "address|port"; a missing "|port" leaves the key out.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("in_order") << QStringList {"10.0.0.5|80", "10.0.0.6|9000"}
                              << QStringList {"10.0.0.5:80", "10.0.0.6:9000"};
    QTest::newRow("missing_port_is_80") << QStringList {"10.0.0.5"} << QStringList {"10.0.0.5:80"};
    QTest::newRow("port_not_a_number_is_0")
        << QStringList {"10.0.0.5|eighty"} << QStringList {"10.0.0.5:0"};
    QTest::newRow("empty_address_skipped")
        << QStringList {"|80", "10.0.0.6|80"} << QStringList {"10.0.0.6:80"};
    QTest::newRow("taken_as_stored") << QStringList {" 10.0.0.5 |70000", " 10.0.0.5 |70000"}
                                     << QStringList {" 10.0.0.5 :70000", " 10.0.0.5 :70000"};
    QTest::newRow("empty_array") << QStringList {} << QStringList {};
}

void tst_ManualDevices::load()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    {
        QSettings settings = store();
        settings.beginWriteArray(QStringLiteral("manualDevices"));
        for (int i = 0; i < stored.size(); ++i) {
            settings.setArrayIndex(i);
            const QStringList parts = stored.at(i).split('|');
            settings.setValue("address", parts.at(0));
            if (parts.size() > 1)
                settings.setValue("port", parts.at(1));
        }
        settings.endArray();
    }

    MainWindow window;
    QCOMPARE(keysOf(MainWindowAccess(window).manualDevices()), expected);
}

// A size key claiming two billion entries must neither hold start-up nor lose the real ones.
void tst_ManualDevices::damagedArraySizeIsBounded()
{
    storeDevices({{"10.0.0.5", 80}, {"10.0.0.6", 81}});
    store().setValue("manualDevices/size", 2147483647);
    QTest::ignoreMessage(QtWarningMsg,
                         "Manual devices: the settings list 2147483647 entries; reading the "
                         "first 10000");
    MainWindow window;
    QCOMPARE(keysOf(MainWindowAccess(window).manualDevices()),
             QStringList({"10.0.0.5:80", "10.0.0.6:81"}));
}

void tst_ManualDevices::emptyAddressGoneAtNextSave()
{
    storeDevices({{"", 80}, {"10.0.0.6", 81}});
    MainWindow window;
    MainWindowAccess access(window);
    access.saveManualDevices();
    QCOMPARE(storedKeys(), QStringList({"10.0.0.6:81"}));
}

void tst_ManualDevices::startupProbeTimer()
{
    {
        MainWindow window;
        QVERIFY(!window.findChild<QTimer *>(QStringLiteral("manualDeviceProbeTimer")));
    }
    storeDevices({{"10.0.0.5", 80}});
    MainWindow window;
    auto *timer = window.findChild<QTimer *>(QStringLiteral("manualDeviceProbeTimer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 4000);
}

void tst_ManualDevices::startupProbe_data()
{
    QTest::addColumn<int>("removedRow"); // the stored device the operator removes; -1: none
    QTest::addColumn<QString>("removal"); // when: "before_timer", "while_probing", "while_queued"
    QTest::addColumn<QStringList>("expected"); // the nodes probed, in order

    QTest::newRow("in_stored_order") << -1 << "" << QStringList {"b", "a", "c"};
    QTest::newRow("removed_before_timer") << 1 << "before_timer" << QStringList {"b", "c"};
    QTest::newRow("removed_while_probing") << 1 << "while_probing" << QStringList {"b", "c"};
    // The timer fires while a discovered node's merge runs, so every probe waits in the queue.
    QTest::newRow("removed_while_queued") << 1 << "while_queued" << QStringList {"b", "c"};
}

void tst_ManualDevices::startupProbe()
{
    QFETCH(int, removedRow);
    QFETCH(QString, removal);
    QFETCH(QStringList, expected);

    FakeNode a, b, c;
    QStringList probed; // a node's name for each run of requests it got
    const auto record = [&](FakeNode &node, const QString &name) {
        connect(&node, &FakeNode::requestReceived, this, [&probed, name] {
            if (probed.isEmpty() || probed.last() != name)
                probed.append(name);
        });
    };
    record(a, "a");
    record(b, "b");
    record(c, "c");
    // Stored in another order than the nodes were made, so that only the stored one passes.
    storeDevices({{"127.0.0.1", b.port()}, {"127.0.0.1", a.port()}, {"127.0.0.1", c.port()}});
    MainWindow window;
    MainWindowAccess access(window);
    const auto removeChosen = [&] {
        ModalCapture modals({[removedRow](QDialog *dialog) {
            dialog->findChild<QListWidget *>()->setCurrentRow(removedRow);
            clickButton(dialog, QDialogButtonBox::Ok);
        }});
        access.doRemoveDevice();
    };
    if (removal == "before_timer")
        removeChosen();
    bool removalStarted = false;
    if (removal == "while_probing") {
        // The operator removes a later device while the first one's probe waits for its node.
        connect(&b, &FakeNode::requestReceived, &window, [&] {
            if (!std::exchange(removalStarted, true))
                QTimer::singleShot(0, &window, removeChosen);
        });
    }
    QVERIFY(probed.isEmpty());

    if (removal == "while_queued") {
        FakeNode discovered;
        HttpResponse slow = HttpResponse::json("[]");
        slow.delayMs = 400;
        discovered.respond("GET", "/x-nmos/node/v1.3/senders/", slow);
        discovered.respond("GET", "/x-nmos/node/v1.3/receivers/", slow);
        connect(&discovered, &FakeNode::requestReceived, &window, [&] {
            if (std::exchange(removalStarted, true))
                return;
            QTimer::singleShot(0, &window, [&] { access.expireManualDeviceProbeTimer(); });
            QTimer::singleShot(100, &window, removeChosen);
        });
        access.mdnsDeviceFound("discovered", QUrl(discovered.url("/x-nmos/node/v1.3/self")));
        QVERIFY(removalStarted);
    } else {
        access.expireManualDeviceProbeTimer();
    }
    QTRY_COMPARE(probed, expected);
    QCOMPARE(access.manualDevices().size(), removedRow >= 0 ? 2 : 3);
}

void tst_ManualDevices::addDialogLayout()
{
    MainWindow window;
    MainWindowAccess access(window);
    ModalCapture modals({[&](QDialog *dialog) {
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Device"));
        auto *form = dialog->findChild<QFormLayout *>();
        QVERIFY(form);
        QCOMPARE(qobject_cast<QLabel *>(form->labelForField(dialog->findChild<QLineEdit *>(
                                            QStringLiteral("addressEdit"))))
                     ->text(),
                 QStringLiteral("Address:"));
        auto *address = dialog->findChild<QLineEdit *>(QStringLiteral("addressEdit"));
        QCOMPARE(address->placeholderText(), QStringLiteral("e.g. 10.0.0.5 or mydevice.local"));
        QVERIFY(address->text().isEmpty());
        auto *port = dialog->findChild<QSpinBox *>(QStringLiteral("portBox"));
        QCOMPARE(qobject_cast<QLabel *>(form->labelForField(port))->text(),
                 QStringLiteral("Port:"));
        QCOMPARE(port->value(), 80);
        QCOMPARE(port->minimum(), 1);
        QCOMPARE(port->maximum(), 65535);
        port->setValue(0);
        QCOMPARE(port->value(), 1);
        port->setValue(65536);
        QCOMPARE(port->value(), 65535);
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("99999"));
        QCOMPARE(port->value(), 9999); // the fifth digit is refused
        clickButton(dialog, QDialogButtonBox::Cancel);
    }});
    access.doAddDevice();
    QCOMPARE(modals.seen().size(), 1);
    QVERIFY(access.manualDevices().isEmpty());
}

void tst_ManualDevices::add_data()
{
    QTest::addColumn<QList<ManualDevice>>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("duplicateMessage");

    const QList<ManualDevice> none;
    const QList<ManualDevice> one {{"10.0.0.5", 80}};
    const QList<ManualDevice> named {{"mydevice.local", 80}};
    QTest::newRow("trimmed") << none << "  10.0.0.5 \t" << 80 << true << QStringList {"10.0.0.5:80"}
                             << false;
    QTest::newRow("appended_at_end") << one << "10.0.0.7" << 9090 << true
                                     << QStringList {"10.0.0.5:80", "10.0.0.7:9090"} << false;
    QTest::newRow("other_port") << one << "10.0.0.5" << 8080 << true
                                << QStringList {"10.0.0.5:80", "10.0.0.5:8080"} << false;
    QTest::newRow("other_letter_case")
        << named << "MyDevice.local" << 80 << true
        << QStringList {"mydevice.local:80", "MyDevice.local:80"} << false;
    QTest::newRow("duplicate") << one << "10.0.0.5" << 80 << true << QStringList {"10.0.0.5:80"}
                               << true;
    QTest::newRow("duplicate_after_trimming")
        << one << " 10.0.0.5  " << 80 << true << QStringList {"10.0.0.5:80"} << true;
    QTest::newRow("blank_address")
        << one << "   " << 80 << true << QStringList {"10.0.0.5:80"} << false;
    QTest::newRow("cancelled") << none << "10.0.0.5" << 80 << false << QStringList {} << false;
}

void tst_ManualDevices::add()
{
    QFETCH(QList<ManualDevice>, existing);
    QFETCH(QString, typed);
    QFETCH(int, port);
    QFETCH(bool, accept);
    QFETCH(QStringList, expected);
    QFETCH(bool, duplicateMessage);
    storeDevices(existing);

    MainWindow window;
    MainWindowAccess access(window);
    ModalCapture modals({fillAddDialog(typed, port, accept), clickOnlyButton});
    access.doAddDevice();

    QCOMPARE(keysOf(access.manualDevices()), expected);
    QCOMPARE(storedKeys(), expected);
    QList<ModalRecord> expectedModals {{"QDialog", "Add Device", "", QMessageBox::NoButton}};
    if (duplicateMessage)
        expectedModals.append(messageBox("information", "Add Device",
                                         "This device is already in the manual device list."));
    QCOMPARE(modals.seen(), expectedModals);
}

void tst_ManualDevices::removeDialogLists()
{
    storeDevices({{"10.0.0.5", 80}, {"10.0.0.6", 8080}});
    MainWindow window;
    MainWindowAccess access(window);
    ModalCapture modals({[&](QDialog *dialog) {
        QCOMPARE(dialog->parentWidget(), &window);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Remove Device"));
        QCOMPARE(dialog->findChild<QLabel *>()->text(),
                 QStringLiteral("Select a device to remove:"));
        auto *list = dialog->findChild<QListWidget *>();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("10.0.0.5:80"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("10.0.0.6:8080"));
        QCOMPARE(list->currentRow(), 0);
        clickButton(dialog, QDialogButtonBox::Ok);
    }});
    access.doRemoveDevice();
    QCOMPARE(modals.seen().size(), 1);
    QCOMPARE(keysOf(access.manualDevices()), QStringList({"10.0.0.6:8080"}));
    QCOMPARE(storedKeys(), QStringList({"10.0.0.6:8080"}));
}

// Entries of the device's node address go from both lists, also those that discovery found;
// entries of other nodes and items without a record stay.
void tst_ManualDevices::removeTakesEveryEntryOfTheDevice()
{
    storeDevices({{"10.0.0.5", 80}, {"10.0.0.6", 8080}});
    MainWindow window;
    MainWindowAccess access(window);
    const QString key = QStringLiteral("10.0.0.6:8080");
    access.manualAddresses() = {QStringLiteral("10.0.0.5:80"), key};

    auto sender = [](const QString &id, const QString &address) {
        return QVariant::fromValue(NmosClient::SenderConnection {id, id, "", address, id});
    };
    auto receiver = [](const QString &id, const QString &address) {
        return QVariant::fromValue(NmosClient::ReceiverConnection {id, id, address, id});
    };
    QComboBox *tx = access.txCombo();
    QComboBox *rx = access.rxCombo();
    tx->addItem("manual cam", sender("s1", key));
    tx->addItem("other node", sender("s2", "10.0.0.5:80"));
    tx->addItem("discovered cam", sender("s3", key));
    tx->addItem(key, QStringLiteral("no record"));
    rx->addItem("manual mon", receiver("r1", key));
    rx->addItem("discovered mon", receiver("r2", key));
    rx->addItem("other mon", receiver("r3", "10.0.0.5:80"));

    ModalCapture modals({[](QDialog *dialog) {
        dialog->findChild<QListWidget *>()->setCurrentRow(1);
        clickButton(dialog, QDialogButtonBox::Ok);
    }});
    access.doRemoveDevice();

    QStringList txLeft, rxLeft;
    for (int i = 0; i < tx->count(); ++i)
        txLeft.append(tx->itemText(i));
    for (int i = 0; i < rx->count(); ++i)
        rxLeft.append(rx->itemText(i));
    QCOMPARE(txLeft, QStringList({"other node", key}));
    QCOMPARE(rxLeft, QStringList({"other mon"}));
    QCOMPARE(access.manualAddresses(), QSet<QString>({"10.0.0.5:80"}));
    QCOMPARE(keysOf(access.manualDevices()), QStringList({"10.0.0.5:80"}));
    QCOMPARE(storedKeys(), QStringList({"10.0.0.5:80"}));
}

// Removing the current entry checks the next one once the box has settled, after the removal:
// a change of the device list while that check waits leaves the chosen device gone and saved.
void tst_ManualDevices::removeWhileTheListChanges()
{
    FakeNode slowNode;
    HttpResponse slow = HttpResponse::json("[{\"id\":\"s\"}]");
    slow.delayMs = 300;
    slowNode.respond("GET", "/x-nmos/node/v1.3/senders/", slow);

    storeDevices({{"10.0.0.5", 80}, {"10.0.0.6", 8080}});
    MainWindow window;
    MainWindowAccess access(window);
    const QString key = QStringLiteral("10.0.0.6:8080");
    QComboBox *tx = access.txCombo();
    tx->addItem("manual cam",
                QVariant::fromValue(NmosClient::SenderConnection {"s1", "s1", "", key, "s1"}));
    tx->addItem("slow node",
                QVariant::fromValue(
                    NmosClient::SenderConnection {"s2", "s2", "", slowNode.address(), "s2"}));
    tx->setCurrentIndex(0);
    slowNode.clearRequests();

    QTimer::singleShot(50, &window, [&] { access.manualDevices().removeFirst(); });
    ModalCapture modals({[](QDialog *dialog) {
        dialog->findChild<QListWidget *>()->setCurrentRow(1);
        clickButton(dialog, QDialogButtonBox::Ok);
    }});
    access.doRemoveDevice();

    QTRY_COMPARE(slowNode.requests().size(), 1);
    QVERIFY(access.manualDevices().isEmpty());
    QCOMPARE(storedKeys(), QStringList({"10.0.0.5:80"}));
}

void tst_ManualDevices::removeCancelled()
{
    storeDevices({{"10.0.0.5", 80}});
    MainWindow window;
    MainWindowAccess access(window);
    ModalCapture modals({[](QDialog *dialog) { clickButton(dialog, QDialogButtonBox::Cancel); }});
    access.doRemoveDevice();
    QCOMPARE(modals.seen().size(), 1);
    QCOMPARE(keysOf(access.manualDevices()), QStringList({"10.0.0.5:80"}));
}

void tst_ManualDevices::removeLastLeavesEmptyArray()
{
    storeDevices({{"10.0.0.5", 80}});
    MainWindow window;
    MainWindowAccess access(window);
    {
        ModalCapture modals({[](QDialog *dialog) { clickButton(dialog, QDialogButtonBox::Ok); }});
        access.doRemoveDevice();
    }
    QVERIFY(access.manualDevices().isEmpty());
    QCOMPARE(store().value("manualDevices/size").toInt(), 0);
    QVERIFY(storedKeys().isEmpty());

    ModalCapture modals({clickOnlyButton});
    access.doRemoveDevice();
    QCOMPARE(modals.seen(),
             QList<ModalRecord>({messageBox("information", "Remove Device",
                                            "No manual devices have been added.")}));
}

QTEST_MAIN(tst_ManualDevices)
#include "tst_manualdevices.moc"
