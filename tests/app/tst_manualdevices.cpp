/*
 * Checks how the main window keeps its manually added devices: the probe at startup, the Add
 * Device dialog and the Remove Device dialog. Tests put devices into the settings before they
 * create a window, then click the real buttons, while ModalCapture answers the dialogs with
 * prepared actions and records what was shown. Results are compared in the window's device list,
 * in the settings and in the sender and receiver boxes, which have to agree. Local fake nodes
 * stand in for devices where the answers matter, with delays that hold a probe open long enough to
 * act during it.
 */
#include "app/mainwindow.h"

#include "nmos/nmosclient.h"
#include "nmos/nodetls.h"
#include "support/fakenode.h"
#include "support/logcapture.h"
#include "support/mainwindowaccess.h"
#include "support/manualdevicesettings.h"
#include "support/modalcapture.h"
#include "support/nodefixture.h"
#include "support/testcertificates.h"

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

#include <memory>
#include <utility>

namespace {

// The dialog must contain a button box that has this standard button, as neither lookup is checked
// for null.
void clickButton(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox *>()->button(which)->click();
}

// Closes a message box that must offer one button only.
void clickOnlyButton(QDialog *modal)
{
    // A failing check leaves only this helper, not the calling test function, but the test still
    // counts as failed.
    auto *box = qobject_cast<QMessageBox *>(modal);
    QVERIFY(box);
    QCOMPARE(box->buttons().size(), 1);
    box->buttons().first()->click();
}

// Returns an action that runs later, when the dialog is open. The capture by value copies the
// address, which may be a temporary that is gone by then.
ModalCapture::Action fillAddDialog(const QString &address, int port, bool accept)
{
    return [=](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("addressEdit"))->setText(address);
        // The spin box clamps to its own range of 1 to 65535, so a port outside it would not reach
        // the dialog as given.
        dialog->findChild<QSpinBox *>(QStringLiteral("portBox"))->setValue(port);
        clickButton(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    };
}

} // namespace

// Needed for the "existing" column of add_data(), whose cells are whole device lists.
Q_DECLARE_METATYPE(QList<ManualDevice>)

class tst_ManualDevices : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void startupProbeTimer();
    void startupProbe_data();
    void startupProbe();

    void addDialogLayout();
    void add_data();
    void add();
    void addedDeviceThatListsNothingSaysWhy_data();
    void addedDeviceThatListsNothingSaysWhy();
    void addHttpsNode();
    void removeDialogLists();
    void removeTakesEveryEntryOfTheDevice();
    void removeWhileTheListChanges();
    void removeCancelled();
    void removeLastLeavesEmptyArray();
};

// Qt Test calls this before each test function and each data row, so devices stored by one row do
// not show up in the next window.
void tst_ManualDevices::init()
{
    store().clear();
}

void tst_ManualDevices::startupProbeTimer()
{
    {
        // With nothing stored there is nothing to probe, so no timer may exist. The block closes
        // this window before a device is stored for the second one.
        MainWindow window;
        QVERIFY(!window.findChild<QTimer *>(QStringLiteral("manualDeviceProbeTimer")));
    }
    // Has to come before the window is made, because the window decides at construction whether it
    // needs the timer.
    storeDevices({{"10.0.0.5", 80}});
    MainWindow window;
    auto *timer = window.findChild<QTimer *>(QStringLiteral("manualDeviceProbeTimer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    // In milliseconds. startupProbe() does not wait for it but makes the timer expire through the
    // access object.
    QCOMPARE(timer->interval(), 4000);
}

// The devices are stored as b, a, c, so row 1 of the remove dialog is a. Probed names are compared
// in order, listed names sorted.
void tst_ManualDevices::startupProbe_data()
{
    QTest::addColumn<int>("removedRow"); // the stored device the operator removes; -1: none
    QTest::addColumn<QString>("removal"); // when: "before_timer", "while_probing", "while_queued"
    QTest::addColumn<QStringList>("expectedProbed"); // in order
    QTest::addColumn<QStringList>("expectedListed");

    QTest::newRow("in_stored_order")
        << -1 << "" << QStringList {"b", "a", "c"} << QStringList {"a", "b", "c"};
    QTest::newRow("removed_before_timer")
        << 1 << "before_timer" << QStringList {"b", "c"} << QStringList {"b", "c"};
    // Here a still appears among the probed devices, but its entries must not be in the list once
    // it has been removed.
    QTest::newRow("removed_while_probing")
        << 1 << "while_probing" << QStringList {"b", "a", "c"} << QStringList {"b", "c"};
    // The timer fires while discovered nodes fill every place of the merges, so every probe
    // waits its turn.
    QTest::newRow("removed_while_queued")
        << 1 << "while_queued" << QStringList {"b", "a", "c"} << QStringList {"b", "c"};
}

void tst_ManualDevices::startupProbe()
{
    QFETCH(int, removedRow);
    QFETCH(QString, removal);
    QFETCH(QStringList, expectedProbed);
    QFETCH(QStringList, expectedListed);

    // All three serve the same fixture, so only the address tells them apart; nameOfKey turns it
    // back into the short name that the table uses.
    FakeNode a, b, c;
    QHash<QString, QString> nameOfKey;
    const QList<QPair<FakeNode *, QString>> named {{&a, "a"}, {&b, "b"}, {&c, "c"}};
    for (const auto &node : named) {
        NodeFixture("transmitter-node").serve(*node.first);
        nameOfKey.insert(node.first->address(), node.second);
    }
    // Stored in another order than the nodes were made, so that only the stored one passes.
    storeDevices({{"127.0.0.1", b.port()}, {"127.0.0.1", a.port()}, {"127.0.0.1", c.port()}});
    MainWindow window;
    MainWindowAccess access(window);
    // The capture has to exist before the click, because the dialog is answered and closed within
    // click(). It lives only for this one removal.
    const auto removeChosen = [&] {
        ModalCapture modals({[removedRow](QDialog *dialog) {
            dialog->findChild<QListWidget *>()->setCurrentRow(removedRow);
            clickButton(dialog, QDialogButtonBox::Ok);
        }});
        access.removeDeviceButton()->click();
    };
    // The window has read its devices but the timer has not expired, so a must never be probed in
    // this row.
    if (removal == "before_timer")
        removeChosen();
    if (removal == "while_probing") {
        // The operator removes a later device while the first one's node answers.
        b.delayAnswers(200);
        // exchange() returns false only for the first request, so the removal is scheduled once
        // however many requests b gets. The zero timer moves it out of the node's signal handler,
        // since the modal dialog would otherwise run inside it.
        QObject::connect(&b, &FakeNode::requestReceived, &window, [&, removed = false]() mutable {
            if (!std::exchange(removed, true))
                QTimer::singleShot(0, &window, removeChosen);
        });
    }
    // Declared outside the condition so that it is still there to answer while the merges settle
    // further down.
    FakeNode discovered;
    if (removal == "while_queued") {
        // The delay keeps the places taken while the timer expires and the device is removed. One
        // node is enough, announced once for each place under a different name.
        discovered.delayAnswers(300);
        for (int i = 0; i < NodeListingQueue::maxRunning; ++i)
            access.mdnsDeviceFound(QStringLiteral("discovered %1").arg(i),
                                   QUrl(discovered.url("/x-nmos/node/v1.3/self")));
    }

    // Must start before the timer expires, or the first probe lines would be missed.
    LogCapture log;
    access.expireManualDeviceProbeTimer();
    // Comes straight after the expiry, while the discovered nodes still hold their places and the
    // probe of a is waiting.
    if (removal == "while_queued")
        removeChosen();
    access.settleMerges();

    QStringList probed;
    for (const QString &line : log.messages(QtDebugMsg).filter("Probing manual device: "))
        probed.append(nameOfKey.value(line.section(' ', 3)));
    QCOMPARE(probed, expectedProbed);
    // A set, because a node may list several senders and should count once. An entry from an
    // unknown address would add an empty name and fail the comparison.
    QSet<QString> listed;
    for (int i = 0; i < access.txCombo()->count(); ++i)
        listed.insert(
            nameOfKey.value(access.txCombo()->itemData(i).value<SenderConnection>().address));
    QStringList listedNames = listed.values();
    // QSet has no defined order, so the names are sorted before they are compared.
    listedNames.sort();
    QCOMPARE(listedNames, expectedListed);
    // Removal leaves two of the three devices; probing on its own never changes the stored number.
    QCOMPARE(access.manualDevices().size(), removedRow >= 0 ? 2 : 3);
}

// The checks run inside the action, while the dialog is open, and the action ends with Cancel so
// that click() can return.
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
        // The placeholder is not clipped: it fits between the style sheet's paddings.
        QVERIFY(address->width() - 2 * 6 - 2
                >= address->fontMetrics().horizontalAdvance(address->placeholderText()));
        // The style must not hide the up and down buttons of the port box.
        QVERIFY(dialog->findChild<QSpinBox *>(QStringLiteral("portBox"))->buttonSymbols()
                != QAbstractSpinBox::NoButtons);
        QVERIFY(address->text().isEmpty());
        auto *port = dialog->findChild<QSpinBox *>(QStringLiteral("portBox"));
        QCOMPARE(qobject_cast<QLabel *>(form->labelForField(port))->text(),
                 QStringLiteral("Port:"));
        QCOMPARE(port->value(), 80);
        QCOMPARE(port->minimum(), 1);
        QCOMPARE(port->maximum(), 65535);
        // Values set by code are clamped to the range: 0 becomes 1 and 65536 becomes 65535.
        port->setValue(0);
        QCOMPARE(port->value(), 1);
        port->setValue(65536);
        QCOMPARE(port->value(), 65535);
        // Selecting first makes the typed digits replace the 65535 left by the step before. 9999
        // is within the range, 99999 would exceed it.
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("99999"));
        QCOMPARE(port->value(), 9999); // the fifth digit is refused
        clickButton(dialog, QDialogButtonBox::Cancel);
    }});
    access.addDeviceButton()->click();
    // Cancel closes the dialog with no message after it, and nothing is added.
    QCOMPARE(modals.seen().size(), 1);
    QVERIFY(access.manualDevices().isEmpty());
}

// The port column is what the port box holds; a port inside the typed address takes its place.
// Expected lists are device keys in stored order.
void tst_ManualDevices::add_data()
{
    QTest::addColumn<QList<ManualDevice>>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message"); // "kind: text" of the message after the dialog

    const QList<ManualDevice> none;
    const QList<ManualDevice> one {{"10.0.0.5", 80}};
    const QList<ManualDevice> named {{"mydevice.local", 80}};
    const QString duplicate
        = QStringLiteral("information: This device is already in the manual device list.");
    QTest::newRow("trimmed") << none << "  10.0.0.5 \t" << 80 << true << QStringList {"10.0.0.5:80"}
                             << "";
    QTest::newRow("appended_at_end")
        << one << "10.0.0.7" << 9090 << true << QStringList {"10.0.0.5:80", "10.0.0.7:9090"} << "";
    // Address and port together identify a device, so the same address with another port is no
    // duplicate.
    QTest::newRow("other_port") << one << "10.0.0.5" << 8080 << true
                                << QStringList {"10.0.0.5:80", "10.0.0.5:8080"} << "";
    // The host is kept as typed and compared with regard to case, so both spellings stay side by
    // side.
    QTest::newRow("other_letter_case")
        << named << "MyDevice.local" << 80 << true
        << QStringList {"mydevice.local:80", "MyDevice.local:80"} << "";
    // 8443 from the URL wins over the 80 in the box, and the scheme becomes part of the key.
    QTest::newRow("https_url_port_replaces_box") << none << "https://10.0.0.9:8443" << 80 << true
                                                 << QStringList {"https://10.0.0.9:8443"} << "";
    // The scheme is stored in lower case and the trailing slash is dropped.
    QTest::newRow("https_url_without_port") << none << "HTTPS://mydevice.local/" << 443 << true
                                            << QStringList {"https://mydevice.local:443"} << "";
    // Plain http is the default and leaves no trace in the key, unlike https.
    QTest::newRow("http_url") << none << "http://10.0.0.9:8080" << 80 << true
                              << QStringList {"10.0.0.9:8080"} << "";
    // The brackets only separate the address from the port on input; the key is written without
    // them.
    QTest::newRow("https_ipv6") << none << "https://[fd00::7]:8443" << 80 << true
                                << QStringList {"https://fd00::7:8443"} << "";
    QTest::newRow("duplicate") << one << "10.0.0.5" << 80 << true << QStringList {"10.0.0.5:80"}
                               << duplicate;
    QTest::newRow("duplicate_after_trimming")
        << one << " 10.0.0.5  " << 80 << true << QStringList {"10.0.0.5:80"} << duplicate;
    QTest::newRow("duplicate_as_url")
        << one << "http://10.0.0.5:80" << 8080 << true << QStringList {"10.0.0.5:80"} << duplicate;
    // Trimming leaves an empty text, which gets a message of its own instead of the one about node
    // addresses.
    QTest::newRow("error_blank_address")
        << one << "   " << 80 << true << QStringList {"10.0.0.5:80"}
        << "warning: No address entered.";
    QTest::newRow("error_path")
        << none << "https://10.0.0.9/x-nmos" << 80 << true << QStringList {}
        << "warning: \"https://10.0.0.9/x-nmos\" is not a node address (host, host:port, IPv6 "
           "address or [IPv6]:port, optionally after http:// or https://).";
    QTest::newRow("error_other_scheme")
        << none << "ftp://10.0.0.9" << 80 << true << QStringList {}
        << "warning: \"ftp://10.0.0.9\" is not a node address (host, host:port, IPv6 "
           "address or [IPv6]:port, optionally after http:// or https://).";
    // The same input would be accepted with OK, so the empty result is due to Cancel alone.
    QTest::newRow("cancelled") << none << "10.0.0.5" << 80 << false << QStringList {} << "";
}

void tst_ManualDevices::add()
{
    QFETCH(QList<ManualDevice>, existing);
    QFETCH(QString, typed);
    QFETCH(int, port);
    QFETCH(bool, accept);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    storeDevices(existing);

    MainWindow window;
    MainWindowAccess access(window);
    // The second action serves the message box; rows without a message never reach it.
    ModalCapture modals({fillAddDialog(typed, port, accept), clickOnlyButton});
    access.addDeviceButton()->click();

    QCOMPARE(keysOf(access.manualDevices()), expected);
    // The window's list and the settings must agree, so that a restart finds the same devices.
    QCOMPARE(storedKeys(), expected);
    QList<ModalRecord> expectedModals {{"QDialog", "Add Device", "", QMessageBox::NoButton}};
    // The cell is split at the first ": ": "warning: No address entered." gives the kind "warning"
    // and the text "No address entered.". Later colons stay in the text.
    if (!message.isEmpty())
        expectedModals.append(
            messageBox(message.section(": ", 0, 0), "Add Device", message.section(": ", 1)));
    QCOMPARE(modals.seen(), expectedModals);
}

// A device whose node lists nothing stays, and the operator is told why, without a wait: the
// message opens once the node's answers are in.
void tst_ManualDevices::addedDeviceThatListsNothingSaysWhy_data()
{
    QTest::addColumn<int>("status"); // of the node's lists; 0: nothing listens at the port
    QTest::addColumn<QString>("expected"); // %1: the device key
    QTest::newRow("refused") << 0 << "%1 listed nothing: Connection refused";
    QTest::newRow("empty_lists") << 200 << "%1 lists no senders and no receivers.";
}

void tst_ManualDevices::addedDeviceThatListsNothingSaysWhy()
{
    QFETCH(int, status);
    QFETCH(QString, expected);
    auto node = std::make_unique<FakeNode>();
    // Key and port are noted while the node exists, because the refused row destroys it before the
    // dialog is filled in.
    const QString key = node->address();
    const quint16 port = node->port();
    // Destroying the node closes its port, so the connection attempt is refused at once instead of
    // running into a timeout.
    if (status == 0)
        node.reset();
    else
        node->serveNodeLists(
            QJsonDocument::fromJson(R"({"devices":[],"senders":[],"flows":[],"receivers":[]})"));
    MainWindow window;
    MainWindowAccess access(window);
    ModalCapture modals({fillAddDialog("127.0.0.1", port, true), clickOnlyButton});
    // Only the refused row logs this warning. Qt Test also fails a test whose expected message
    // never comes, so it must not be announced for the other row.
    if (status == 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unable to connect: "));
    access.addDeviceButton()->click();
    // The message opens from the event loop after click() has returned, so the test waits for the
    // second record; the first is the dialog itself.
    QTRY_COMPARE(modals.seen().size(), 2);
    QCOMPARE(modals.seen().at(1),
             messageBox("warning", "Add Device",
                        expected.arg(key) + "\nThe device stays in the manual device list."));
    QCOMPARE(keysOf(access.manualDevices()), QStringList {key});
}

// An https node, verified against the plant CA bundle, lists its entries under its address
// without the scheme.
void tst_ManualDevices::addHttpsNode()
{
    TestCertificates certificates;
    QVERIFY(certificates.make());
    // Set before the window exists and sends its first request, so that the node's certificate can
    // be verified.
    qputenv(NodeTls::bundleVariable, certificates.file("plant-ca.pem").toUtf8());
    FakeNode node;
    QVERIFY(certificates.serve(node, "node"));
    NodeFixture("transmitter-node").serve(node);
    MainWindow window;
    MainWindowAccess access(window);
    // The address already contains the node's port, so the 80 for the box has no effect.
    ModalCapture modals({fillAddDialog("https://" + node.address(), 80, true)});
    access.addDeviceButton()->click();
    access.settleMerges();
    // Unset before the comparisons: a failing one returns from the function and would leave the
    // variable set for the tests that follow.
    qunsetenv(NodeTls::bundleVariable);

    QCOMPARE(modals.seen().size(), 1);
    QCOMPARE(keysOf(access.manualDevices()), QStringList {"https://" + node.address()});
    QVERIFY(access.txCombo()->count() > 0);
    const QString first = access.txCombo()->itemText(0);
    QVERIFY2(first.startsWith("127.0.0.1 (" + node.address() + "-"), qPrintable(first));
    QCOMPARE(access.txCombo()->itemData(0).value<SenderConnection>().address,
             "https://" + node.address());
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
    access.removeDeviceButton()->click();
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
    // The second stored device, row 1 in the dialog, is the one to be removed.
    const QString key = QStringLiteral("10.0.0.6:8080");

    auto sender = [](const QString &id, const QString &address) {
        // The id doubles as the visible name, so that the remaining entries can be compared by
        // their text.
        return SenderConnection {id, id, "", address, id};
    };
    auto receiver = [](const QString &id, const QString &address) {
        return ReceiverConnection {id, id, address, id};
    };
    DeviceLists *lists = access.deviceLists();
    lists->addManualNode(key, true, {sender("manual cam", key)}, {receiver("manual mon", key)});
    lists->addManualNode("10.0.0.5:80", true, {sender("other node", "10.0.0.5:80")},
                         {receiver("other mon", "10.0.0.5:80")});
    // Same address, but added the way discovered entries are, so the removal cannot rely on what
    // addManualNode registered.
    lists->addSenders({sender("discovered cam", key)});
    lists->addReceivers({receiver("discovered mon", key)});
    QComboBox *tx = access.txCombo();
    QComboBox *rx = access.rxCombo();
    // Its text equals the removed key but its data is a plain string. It has to survive, which
    // shows that entries are matched by their record and not by their text.
    tx->addItem(key, QStringLiteral("no record"));

    ModalCapture modals({[](QDialog *dialog) {
        dialog->findChild<QListWidget *>()->setCurrentRow(1);
        clickButton(dialog, QDialogButtonBox::Ok);
    }});
    access.removeDeviceButton()->click();

    QStringList txLeft, rxLeft;
    for (int i = 0; i < tx->count(); ++i)
        txLeft.append(tx->itemText(i));
    for (int i = 0; i < rx->count(); ++i)
        rxLeft.append(rx->itemText(i));
    QCOMPARE(txLeft, QStringList({"other node", key}));
    QCOMPARE(rxLeft, QStringList({"other mon"}));
    // The address must also leave the set of manual nodes, not just the visible lists.
    QCOMPARE(lists->manualAddresses(), QSet<QString>({"10.0.0.5:80"}));
    QCOMPARE(keysOf(access.manualDevices()), QStringList({"10.0.0.5:80"}));
    QCOMPARE(storedKeys(), QStringList({"10.0.0.5:80"}));
}

// Removing the current entry leaves the box text as it was: no other entry becomes current,
// so no other node is checked, and the chosen device goes and is saved.
void tst_ManualDevices::removeWhileTheListChanges()
{
    // Acts as a witness: if its entry became current after the removal, the check would show up as
    // a request here.
    FakeNode slowNode;
    HttpResponse slow = HttpResponse::json("[{\"id\":\"s\"}]");
    slow.delayMs = 300;
    slowNode.respond("GET", "/x-nmos/node/v1.3/senders/", slow);

    storeDevices({{"10.0.0.5", 80}, {"10.0.0.6", 8080}});
    MainWindow window;
    MainWindowAccess access(window);
    const QString key = QStringLiteral("10.0.0.6:8080");
    QComboBox *tx = access.txCombo();
    access.deviceLists()->addManualNode(key, true,
                                        {SenderConnection {"s1", "s1", "", key, "manual cam"}}, {});
    access.deviceLists()->addSenders(
        {SenderConnection {"s2", "s2", "", slowNode.address(), "slow node"}});
    // The entry that is about to be removed is made the current one, and its check is finished
    // before the removal starts.
    tx->setCurrentIndex(0);
    access.settleChecks();
    // Forgets earlier requests, so whatever is recorded at the end was caused by the removal.
    slowNode.clearRequests();

    QTimer::singleShot(50, &window,
                       [&] { access.manualDeviceStore()->remove(access.manualDevices().first()); });
    ModalCapture modals({[](QDialog *dialog) {
        dialog->findChild<QListWidget *>()->setCurrentRow(1);
        clickButton(dialog, QDialogButtonBox::Ok);
    }});
    access.removeDeviceButton()->click();

    QCOMPARE(tx->currentText(), QStringLiteral("manual cam"));
    // The slow node's entry is still in the box, but it is not selected: the index is -1 while the
    // old text stays.
    QCOMPARE(tx->currentIndex(), -1);
    QCOMPARE(tx->count(), 1);
    // Read before the 50 ms timer gets its turn: the chosen device is already gone from the
    // settings and the other one is still there.
    QCOMPARE(storedKeys(), QStringList({"10.0.0.5:80"}));
    QTRY_VERIFY(access.manualDevices().isEmpty());
    // Gives a check that was wrongly started the time to reach the slow node before its requests
    // are counted.
    access.settleChecks();
    QVERIFY(slowNode.requests().isEmpty());
}

void tst_ManualDevices::removeCancelled()
{
    storeDevices({{"10.0.0.5", 80}});
    MainWindow window;
    MainWindowAccess access(window);
    ModalCapture modals({[](QDialog *dialog) { clickButton(dialog, QDialogButtonBox::Cancel); }});
    access.removeDeviceButton()->click();
    QCOMPARE(modals.seen().size(), 1);
    // Neither the selected first row nor the closing of the dialog may remove anything without OK.
    QCOMPARE(keysOf(access.manualDevices()), QStringList({"10.0.0.5:80"}));
}

void tst_ManualDevices::removeLastLeavesEmptyArray()
{
    storeDevices({{"10.0.0.5", 80}});
    MainWindow window;
    MainWindowAccess access(window);
    {
        // The block ends this capture before the next one begins, so the later record holds only
        // the message box.
        ModalCapture modals({[](QDialog *dialog) { clickButton(dialog, QDialogButtonBox::Ok); }});
        access.removeDeviceButton()->click();
    }
    QVERIFY(access.manualDevices().isEmpty());
    QCOMPARE(store().value("manualDevices/size").toInt(), 0);
    QVERIFY(storedKeys().isEmpty());

    ModalCapture modals({clickOnlyButton});
    // With no devices left, the button shows a message instead of an empty selection dialog, so
    // one action for a single button is enough.
    access.removeDeviceButton()->click();
    QCOMPARE(modals.seen(),
             QList<ModalRecord>({messageBox("information", "Remove Device",
                                            "No manual devices have been added.")}));
}

QTEST_MAIN(tst_ManualDevices)
#include "tst_manualdevices.moc"
