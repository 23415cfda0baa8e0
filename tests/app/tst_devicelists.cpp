#include "app/devicelists.h"

#include "app/endpointchoice.h"
#include "nmos/devicecontrols.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

QString entry(const QString &address, const QString &label)
{
    return QStringLiteral("Node (%1-%2)").arg(address, label);
}

SenderConnection senderRecord(const QString &address, const QString &label,
                              const QString &id = QStringLiteral("s"))
{
    return {id, label, {}, address, entry(address, label)};
}

ReceiverConnection receiverRecord(const QString &address, const QString &label)
{
    return {QStringLiteral("r"), label, address, entry(address, label)};
}

// "registry <node> <address> <id>=<label>,...": video senders with their Connection API.
DeviceLists::RegistryNode registryNode(const QString &step)
{
    const QString address = step.section(' ', 2, 2);
    DeviceLists::RegistryNode node {step.section(' ', 1, 1), address, {}, {}};
    for (const QString &sender : step.section(' ', 3).split(',', Qt::SkipEmptyParts)) {
        SenderConnection record
            = senderRecord(address, sender.section('=', 1), sender.section('=', 0, 0));
        record.connectionApi = QStringLiteral("http://%1/x-nmos/connection/v1.1/").arg(address);
        node.senders.append(record);
    }
    return node;
}

QStringList texts(const QComboBox &box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items.append(box.itemText(i));
    return items;
}

// More entries than one turn takes, labelled in a scattered order, with one text twice.
QList<SenderConnection> longList(const QString &address)
{
    const int count = 3 * DeviceLists::rowsPerTurn + 7;
    QList<SenderConnection> records;
    for (int i = 0; i < count; ++i)
        records.append(senderRecord(
            address, QStringLiteral("Cam %1").arg((i * 7919) % count, 5, 10, QLatin1Char('0')),
            QString::number(i)));
    records.append(senderRecord(address, records.first().label, QStringLiteral("again")));
    return records;
}

QStringList sortedTexts(const QList<SenderConnection> &records)
{
    QStringList items;
    for (const SenderConnection &record : records)
        items.append(record.displayText);
    items.sort();
    items.removeDuplicates();
    return items;
}

// Between event-loop turns, records whenever the box is out of order, holds a text twice, or
// shows another text or current entry than when the watch began: what the operator could see.
struct BoxWatch : QObject
{
    explicit BoxWatch(QComboBox *box)
        : box(box), text(box->currentText()),
          current(box->currentIndex() < 0 ? QString() : box->itemText(box->currentIndex()))
    {
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(box->model(), signal, this, [this] { ++changes; });
        turn();
    }
    // Posts itself again, so that each of the lists' own posted turns falls between two.
    void turn()
    {
        check();
        QTimer::singleShot(0, this, &BoxWatch::turn);
    }
    void check()
    {
        for (int i = 1; i < box->count(); ++i) {
            if (!(box->itemText(i - 1) < box->itemText(i)))
                faults.append(QStringLiteral("order at ") + box->itemText(i));
        }
        if (box->currentText() != text)
            faults.append(QStringLiteral("text ") + box->currentText());
        const int index = box->currentIndex();
        if (!current.isEmpty() && (index < 0 || box->itemText(index) != current))
            faults.append(QStringLiteral("current ") + QString::number(index));
    }

    QComboBox *box;
    QString text;
    QString current;
    int changes = 0;
    QStringList faults;
};

// Boxes as the main window builds them.
void setUp(QComboBox &box)
{
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.lineEdit()->setPlaceholderText(QStringLiteral("e.g. 10.0.0.2"));
}

} // namespace

class tst_DeviceLists : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void chosenEntryLeavesAndComesBack_data();
    void chosenEntryLeavesAndComesBack();
    void oneNodeIdOneEntry();
    void nodeMoved_data();
    void nodeMoved();
    void registryHoldsBackTheNodeAtAnyAddress_data();
    void registryHoldsBackTheNodeAtAnyAddress();
    void recordsByText();
    void mergeSignalsNoChange();
    void completionIgnoresCase();
    void knownNodes();
    void longListInTurns_data();
    void longListInTurns();
    void longListChangedMidway_data();
    void longListChangedMidway();
    void registryLeavesInTurns();
};

// Steps, on the transmitter box unless they say otherwise:
//   "sender <address> <label>"    entries from any source
//   "receiver <address> <label>"  the same on the receiver box
//   "manual <address> <label>"    a manual device that has a sender and a receiver
//   "discovered <address>"        discovery reports the address
//   "remove <address>"            the node's entries go
//   "type <text>"                 the operator types over the box text
//   "pick <address> <label>"      the operator picks that entry
//   "registry <node> <address> <id>=<label>,..."  the registry's video senders of a node
//   "unregistered"                the registry lists nothing any more
void tst_DeviceLists::rules_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expectedTx");
    QTest::addColumn<QString>("expectedText"); // the transmitter box's
    QTest::addColumn<QString>("expectedCurrent"); // its current item's text; empty: none
    QTest::addColumn<QStringList>("expectedManual");

    const QString a = QStringLiteral("10.0.0.1:80");
    const QString b = QStringLiteral("10.0.0.2:80");

    QTest::newRow("order_case_sensitive")
        << QStringList {"sender " + a + " Beta", "sender " + a + " alpha", "sender " + a + " Gamma"}
        << QStringList {entry(a, "Beta"), entry(a, "Gamma"), entry(a, "alpha")} << ""
        << "" << QStringList();
    QTest::newRow("order_across_nodes")
        << QStringList {"sender " + b + " Cam1", "sender " + a + " Cam2", "sender " + a + " Cam1"}
        << QStringList {entry(a, "Cam1"), entry(a, "Cam2"), entry(b, "Cam1")} << ""
        << "" << QStringList();
    QTest::newRow("duplicate_text_listed_once")
        << QStringList {"sender " + a + " Cam1", "sender " + a + " Cam1"}
        << QStringList {entry(a, "Cam1")} << ""
        << "" << QStringList();
    QTest::newRow("keep_typed_text_in_empty_box")
        << QStringList {"type 127.0.0.1:8090", "sender " + a + " Cam1"}
        << QStringList {entry(a, "Cam1")} << "127.0.0.1:8090"
        << "" << QStringList();
    QTest::newRow("keep_current_entry")
        << QStringList {"sender " + b + " Cam1", "pick " + b + " Cam1", "sender " + a + " Cam1"}
        << QStringList {entry(a, "Cam1"), entry(b, "Cam1")} << entry(b, "Cam1") << entry(b, "Cam1")
        << QStringList();
    QTest::newRow("keep_text_typed_over_entry")
        << QStringList {"sender " + b + " Cam1", "pick " + b + " Cam1", "type 10.0.0.9",
                        "sender " + a + " Cam1"}
        << QStringList {entry(a, "Cam1"), entry(b, "Cam1")} << "10.0.0.9" << entry(b, "Cam1")
        << QStringList();
    QTest::newRow("remove_current_entry_keeps_text")
        << QStringList {"sender " + a + " Cam1", "sender " + b + " Cam1", "pick " + a + " Cam1",
                        "remove " + a}
        << QStringList {entry(b, "Cam1")} << entry(a, "Cam1") << "" << QStringList();
    QTest::newRow("remove_above_current_keeps_typed_text")
        << QStringList {"sender " + a + " Cam1", "sender " + b + " Cam1", "pick " + b + " Cam1",
                        "type 10.0.0.9", "remove " + a}
        << QStringList {entry(b, "Cam1")} << "10.0.0.9" << entry(b, "Cam1") << QStringList();
    QTest::newRow("remove_other_box_untouched")
        << QStringList {"sender " + a + " Cam1", "receiver " + b + " Mon1", "remove " + b}
        << QStringList {entry(a, "Cam1")} << ""
        << "" << QStringList();
    QTest::newRow("manual_listed")
        << QStringList {"manual " + a + " Cam1"} << QStringList {entry(a, "Cam1")} << ""
        << "" << QStringList {a};
    QTest::newRow("discovered_replaces_manual")
        << QStringList {"manual " + a + " Cam1", "manual " + b + " Cam1", "discovered " + a}
        << QStringList {entry(b, "Cam1")} << ""
        << "" << QStringList {b};
    QTest::newRow("manual_after_discovery_not_listed")
        << QStringList {"discovered " + a, "manual " + a + " Cam1"} << QStringList() << ""
        << "" << QStringList();
    QTest::newRow("discovered_keeps_its_own_entries")
        << QStringList {"sender " + a + " Cam1", "discovered " + a}
        << QStringList {entry(a, "Cam1")} << ""
        << "" << QStringList();
    QTest::newRow("remove_forgets_manual")
        << QStringList {"manual " + a + " Cam1", "remove " + a} << QStringList() << ""
        << "" << QStringList();

    // One node is one node address: the registry's entries take the place of the others
    // there, which come back once it lists the node no more.
    QTest::newRow("registry_listed") << QStringList {"registry n1 " + a + " s1=Cam1,s2=Cam2"}
                                     << QStringList {entry(a, "Cam1"), entry(a, "Cam2")} << ""
                                     << "" << QStringList();
    QTest::newRow("registry_holds_back_discovered")
        << QStringList {"sender " + a + " Old", "sender " + b + " Cam1",
                        "registry n1 " + a + " s1=Cam1", "sender " + a + " Later"}
        << QStringList {entry(a, "Cam1"), entry(b, "Cam1")} << ""
        << "" << QStringList();
    QTest::newRow("registry_gone_gives_back")
        << QStringList {"sender " + a + " Old", "registry n1 " + a + " s1=Cam1",
                        "sender " + a + " Later", "unregistered"}
        << QStringList {entry(a, "Later"), entry(a, "Old")} << ""
        << "" << QStringList();
    QTest::newRow("registry_node_without_entries_gives_back")
        << QStringList {"sender " + a + " Old", "registry n1 " + a + " s1=Cam1",
                        "registry n1 " + a + " "}
        << QStringList {entry(a, "Old")} << ""
        << "" << QStringList();
    QTest::newRow("registry_holds_back_manual")
        << QStringList {"manual " + a + " Cam9", "registry n1 " + a + " s1=Cam1"}
        << QStringList {entry(a, "Cam1")} << ""
        << "" << QStringList {a};
    QTest::newRow("remove_keeps_registry_entries")
        << QStringList {"manual " + a + " Cam9", "registry n1 " + a + " s1=Cam1", "remove " + a,
                        "unregistered"}
        << QStringList() << ""
        << "" << QStringList();
    QTest::newRow("registry_moves_node")
        << QStringList {"registry n1 " + a + " s1=Cam1", "registry n1 " + b + " s1=Cam1"}
        << QStringList {entry(b, "Cam1")} << ""
        << "" << QStringList();
    QTest::newRow("registry_removed_resource_leaves")
        << QStringList {"registry n1 " + a + " s1=Cam1,s2=Cam2", "registry n1 " + a + " s2=Cam2"}
        << QStringList {entry(a, "Cam2")} << ""
        << "" << QStringList();
    QTest::newRow("registry_relabel_keeps_current")
        << QStringList {"registry n1 " + a + " s1=Cam1,s2=Cam2", "pick " + a + " Cam1",
                        "registry n1 " + a + " s1=Cam9,s2=Cam2"}
        << QStringList {entry(a, "Cam2"), entry(a, "Cam9")} << entry(a, "Cam9") << entry(a, "Cam9")
        << QStringList();
    QTest::newRow("registry_relabel_keeps_typed_text")
        << QStringList {"registry n1 " + a + " s1=Cam1,s2=Cam2", "pick " + a + " Cam1",
                        "type 10.0.0.9", "registry n1 " + a + " s1=Cam9,s2=Cam2"}
        << QStringList {entry(a, "Cam2"), entry(a, "Cam9")} << "10.0.0.9" << entry(a, "Cam9")
        << QStringList();
    QTest::newRow("registry_relabel_in_place_keeps_current")
        << QStringList {"registry n1 " + a + " s1=Cam1,s2=Cam2", "pick " + a + " Cam1",
                        "registry n1 " + a + " s1=Cam0,s2=Cam2"}
        << QStringList {entry(a, "Cam0"), entry(a, "Cam2")} << entry(a, "Cam0") << entry(a, "Cam0")
        << QStringList();
    QTest::newRow("registry_relabel_in_place_keeps_typed_text")
        << QStringList {"registry n1 " + a + " s1=Cam1,s2=Cam2", "pick " + a + " Cam1",
                        "type 10.0.0.9", "registry n1 " + a + " s1=Cam0,s2=Cam2"}
        << QStringList {entry(a, "Cam0"), entry(a, "Cam2")} << "10.0.0.9" << entry(a, "Cam0")
        << QStringList();
    // The chosen sender keeps being the choice under its new label, as a rename in place is.
    QTest::newRow("registry_labels_swapped")
        << QStringList {"registry n1 " + a + " s1=Cam1,s2=Cam2", "pick " + a + " Cam2",
                        "registry n1 " + a + " s1=Cam2,s2=Cam1"}
        << QStringList {entry(a, "Cam1"), entry(a, "Cam2")} << entry(a, "Cam1") << entry(a, "Cam1")
        << QStringList();
    QTest::newRow("registry_text_of_another_source_not_taken")
        << QStringList {"sender " + b + " X", "registry n1 " + a + " s1=Cam1",
                        "registry n2 " + b + " s2=X", "unregistered"}
        << QStringList {entry(b, "X")} << ""
        << "" << QStringList();
}

void tst_DeviceLists::chosenEntryLeavesAndComesBack_data()
{
    QTest::addColumn<QString>("returningId"); // of the record listed again under the text
    QTest::addColumn<bool>("chosenAgain");
    QTest::newRow("same_sender") << "s1" << true;
    QTest::newRow("other_sender_same_text") << "s2" << false;
}

// The box's text outlives its entry and names nothing; the same endpoint listed again is the
// box's choice again, another one under the same text is not.
void tst_DeviceLists::chosenEntryLeavesAndComesBack()
{
    QFETCH(QString, returningId);
    QFETCH(bool, chosenAgain);
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    const QString a = QStringLiteral("10.0.0.1:80");
    lists.addSenders({senderRecord(a, "Cam1", "s1"), senderRecord(a, "Cam2", "s3")});
    QTRY_VERIFY(lists.isSettled());
    tx.setCurrentIndex(tx.findText(entry(a, "Cam1")));
    QSignalSpy left(&lists, &DeviceLists::chosenEntryLeft);
    QSignalSpy back(&lists, &DeviceLists::chosenEntryBack);

    lists.removeNode(a, QStringLiteral("it went"));
    QTRY_VERIFY(lists.isSettled());
    QCOMPARE(tx.count(), 0);
    QCOMPARE(tx.currentText(), entry(a, "Cam1"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().at(1).toString(), QStringLiteral("it went"));
    EndpointChoice choice = EndpointChoice::of(&tx);
    QVERIFY(choice.nodeAddress.isEmpty());
    QVERIFY(choice.typedAddress.isEmpty());
    QCOMPARE(choice.problem(), QStringLiteral("No longer listed: it went"));

    lists.addSenders({senderRecord(a, "Cam1", returningId)});
    QTRY_VERIFY(lists.isSettled());
    QCOMPARE(tx.currentText(), entry(a, "Cam1"));
    QCOMPARE(back.size(), chosenAgain ? 1 : 0);
    choice = EndpointChoice::of(&tx);
    QCOMPARE(choice.resourceId, chosenAgain ? returningId : QString());
    QCOMPARE(choice.problem().isEmpty(), chosenAgain);
}

// One node discovered at two addresses (two services, or one service's IPv4 and IPv6): the
// first that answered is listed, the other is its fallback and takes over when it goes.
void tst_DeviceLists::oneNodeIdOneEntry()
{
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    const QString a = QStringLiteral("10.0.0.1:80");
    const QString b = QStringLiteral("[fd00::1]:80");
    lists.addDiscoveredAddress(a, "n1");
    lists.addDiscoveredAddress(b, "n1");
    lists.addSenders({senderRecord(b, "Cam1")});
    lists.addSenders({senderRecord(a, "Cam1")});
    QTRY_VERIFY(lists.isSettled());
    QCOMPARE(texts(tx), QStringList {entry(a, "Cam1")});

    lists.removeDiscoveredAddress(a);
    QTRY_VERIFY(lists.isSettled());
    QCOMPARE(texts(tx), QStringList {entry(b, "Cam1")});
}

void tst_DeviceLists::nodeMoved_data()
{
    QTest::addColumn<QString>("movedTo");
    QTest::addColumn<bool>("moves");
    QTest::newRow("to_fallback") << "[fd00::1]:80" << true;
    QTest::newRow("to_listed_address") << "10.0.0.1:80" << false;
    QTest::newRow("to_unknown_address") << "10.0.0.9:80" << false;
}

// The node is found at one of its fallbacks: its entries are listed there, the chosen one
// follows, and the address listed until then is a fallback that takes over when the new
// one goes.
void tst_DeviceLists::nodeMoved()
{
    QFETCH(QString, movedTo);
    QFETCH(bool, moves);
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    const QString a = QStringLiteral("10.0.0.1:80");
    const QString b = QStringLiteral("[fd00::1]:80");
    const QString c = QStringLiteral("10.0.0.3:80");
    for (const QString &address : {a, b, c}) {
        lists.addDiscoveredAddress(address, "n1");
        lists.addSenders(
            {senderRecord(address, "Cam1", "s1"), senderRecord(address, "Cam2", "s2")});
    }
    QTRY_VERIFY(lists.isSettled());
    tx.setCurrentIndex(tx.findText(entry(a, "Cam2")));
    QCOMPARE(lists.fallbacksOf(a), (QStringList {b, c}));
    QSignalSpy left(&lists, &DeviceLists::chosenEntryLeft);
    QSignalSpy back(&lists, &DeviceLists::chosenEntryBack);

    lists.nodeMoved(movedTo);
    QTRY_VERIFY(lists.isSettled());

    const QString listed = moves ? movedTo : a;
    QCOMPARE(texts(tx), (QStringList {entry(listed, "Cam1"), entry(listed, "Cam2")}));
    QCOMPARE(tx.currentText(), entry(listed, "Cam2"));
    QVERIFY(tx.currentIndex() >= 0);
    QCOMPARE(left.size(), moves ? 1 : 0);
    QCOMPARE(back.size(), moves ? 1 : 0);
    if (!moves)
        return;
    QCOMPARE(left.first().at(1).toString(), "the node moved to " + b);
    QCOMPARE(lists.fallbacksOf(b), (QStringList {a, c}));
    QCOMPARE(lists.sender(entry(b, "Cam2"))->id, QStringLiteral("s2"));

    lists.removeDiscoveredAddress(b);
    QTRY_VERIFY(lists.isSettled());
    QCOMPARE(texts(tx), (QStringList {entry(a, "Cam1"), entry(a, "Cam2")}));
    QCOMPARE(tx.currentText(), entry(a, "Cam2"));
}

void tst_DeviceLists::registryHoldsBackTheNodeAtAnyAddress_data()
{
    QTest::addColumn<bool>("manual"); // the other source: a manual device, else discovery
    QTest::addColumn<bool>("sourceLosesIt"); // before the registry lets the node go
    QTest::newRow("discovery_still_lists_it") << false << false;
    QTest::newRow("discovery_lost_it") << false << true;
    QTest::newRow("manual_still_lists_it") << true << false;
    QTest::newRow("manual_removed") << true << true;
}

// A node both announced (or entered) and registered, under different addresses, is the
// registry's one entry; when the registry expires it, the other source's entry comes back
// only if that source still lists the node.
void tst_DeviceLists::registryHoldsBackTheNodeAtAnyAddress()
{
    QFETCH(bool, manual);
    QFETCH(bool, sourceLosesIt);
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    const QString other = QStringLiteral("10.0.0.1:80");
    const QString registered = QStringLiteral("node-1.example:80");
    if (manual) {
        lists.addManualNode(other, true, {senderRecord(other, "Cam1")}, {}, "n1");
    } else {
        lists.addDiscoveredAddress(other, "n1");
        lists.addSenders({senderRecord(other, "Cam1")});
    }
    QTRY_VERIFY(lists.isSettled());
    tx.setCurrentIndex(0);
    lists.setRegistryNodes({registryNode("registry n1 " + registered + " s=Cam1")});
    QTRY_VERIFY(lists.isSettled());
    QCOMPARE(texts(tx), QStringList {entry(registered, "Cam1")});
    // The chosen sender is the choice still, as the registry shows it.
    QCOMPARE(tx.currentIndex(), 0);
    QCOMPARE(tx.currentText(), entry(registered, "Cam1"));

    if (sourceLosesIt && manual)
        lists.removeNode(other, QStringLiteral("the manual device was removed"));
    else if (sourceLosesIt)
        lists.removeDiscoveredAddress(other);
    lists.setRegistryNodes({registryNode("registry n1 " + registered)});
    QTRY_VERIFY(lists.isSettled());
    QCOMPARE(texts(tx), sourceLosesIt ? QStringList() : QStringList {entry(other, "Cam1")});
}

void tst_DeviceLists::rules()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expectedTx);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedCurrent);
    QFETCH(QStringList, expectedManual);

    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    for (const QString &step : qAsConst(steps)) {
        const QString verb = step.section(' ', 0, 0);
        const QString address = step.section(' ', 1, 1);
        const QString label = step.section(' ', 2);
        if (verb == QLatin1String("sender"))
            lists.addSenders({senderRecord(address, label)});
        else if (verb == QLatin1String("receiver"))
            lists.addReceivers({receiverRecord(address, label)});
        else if (verb == QLatin1String("manual"))
            lists.addManualNode(address, true, {senderRecord(address, label)},
                                {receiverRecord(address, label)});
        else if (verb == QLatin1String("discovered"))
            lists.addDiscoveredAddress(address);
        else if (verb == QLatin1String("remove"))
            lists.removeNode(address);
        else if (verb == QLatin1String("registry"))
            lists.setRegistryNodes({registryNode(step)});
        else if (verb == QLatin1String("unregistered"))
            lists.clearRegistry();
        else if (verb == QLatin1String("type"))
            tx.setEditText(step.section(' ', 1));
        else if (verb == QLatin1String("pick"))
            tx.setCurrentIndex(tx.findText(entry(address, label)));
        else
            QFAIL(qPrintable("unknown step " + step));
    }

    QCOMPARE(texts(tx), expectedTx);
    QCOMPARE(tx.currentText(), expectedText);
    QCOMPARE(tx.currentIndex() < 0 ? QString() : tx.itemText(tx.currentIndex()), expectedCurrent);
    QStringList manual = lists.manualAddresses().values();
    manual.sort();
    QCOMPARE(manual, expectedManual);
    QCOMPARE(lists.senderCount(), tx.count());
    for (int i = 0; i < tx.count(); ++i)
        QCOMPARE(tx.itemData(i).value<SenderConnection>().displayText, tx.itemText(i));
}

void tst_DeviceLists::recordsByText()
{
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    lists.addSenders(
        {senderRecord("10.0.0.1:80", "Cam1", "first"), senderRecord("10.0.0.1:80", "Cam2")});
    lists.addSenders({senderRecord("10.0.0.1:80", "Cam1", "second")});
    lists.addReceivers({receiverRecord("10.0.0.2:80", "Mon1")});

    QCOMPARE(lists.sender(entry("10.0.0.1:80", "Cam1"))->id, QStringLiteral("first"));
    QCOMPARE(lists.receiver(entry("10.0.0.2:80", "Mon1"))->address, QStringLiteral("10.0.0.2:80"));
    QVERIFY(!lists.sender(entry("10.0.0.2:80", "Mon1")));
    QVERIFY(!lists.sender(QStringLiteral("10.0.0.1:80")));

    lists.removeNode("10.0.0.1:80");
    QVERIFY(!lists.sender(entry("10.0.0.1:80", "Cam1")));
    QCOMPARE(lists.senderCount(), 0);
    QCOMPARE(lists.receiverCount(), 1);
}

// The checks follow the box's signals: a merge that changes nothing the operator sees
// must not start one.
void tst_DeviceLists::mergeSignalsNoChange()
{
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    lists.addSenders({senderRecord("10.0.0.2:80", "Cam1"), senderRecord("10.0.0.3:80", "Cam1")});
    tx.setCurrentIndex(1);
    tx.setEditText(QStringLiteral("10.0.0.9"));
    QSignalSpy edited(&tx, &QComboBox::editTextChanged);
    QSignalSpy activated(&tx, QOverload<int>::of(&QComboBox::activated));

    lists.addSenders({senderRecord("10.0.0.1:80", "Cam1")});
    lists.removeNode("10.0.0.2:80");
    lists.removeNode("10.0.0.3:80");

    QCOMPARE(edited.size(), 0);
    QCOMPARE(activated.size(), 0);
    QCOMPARE(tx.currentText(), QStringLiteral("10.0.0.9"));
}

void tst_DeviceLists::completionIgnoresCase()
{
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    lists.addSenders({senderRecord("10.0.0.1:80", "Cam1"), senderRecord("10.0.0.1:80", "cam2")});

    QCompleter *completer = tx.completer();
    completer->setCompletionPrefix(QStringLiteral("node (10.0.0.1:80-CAM2"));
    QCOMPARE(completer->currentCompletion(), entry("10.0.0.1:80", "cam2"));
    lists.addSenders({senderRecord("10.0.0.1:80", "CAM2 Clean")});
    completer->setCompletionPrefix(QStringLiteral("node (10.0.0.1:80-cam2 c"));
    QCOMPARE(completer->currentCompletion(), entry("10.0.0.1:80", "CAM2 Clean"));
}

// The live state learns from the lists which node lists a sender and what a node is called.
void tst_DeviceLists::knownNodes()
{
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    const KnownNodes &nodes = lists;
    QCOMPARE(nodes.nodeOfSender("s1"), QString());

    const auto sender = [](const QString &id, const QString &address, const QString &shown,
                           const QString &node, const QString &label) {
        return SenderConnection {
            id, label, {}, address, QStringLiteral("%1 (%2-%3)").arg(node, shown, label)};
    };
    // A node name may itself hold brackets and dashes; a node spoken to over https shows its
    // address without the scheme.
    lists.addSenders({sender("s1", "127.0.0.1:8080", "127.0.0.1:8080", "Studio (A-1)", "Cam-1"),
                      sender("s2", "127.0.0.1:8081", "127.0.0.1:8081", "127.0.0.1", "Cam 2"),
                      sender("s3", "https://10.0.0.9:443", "10.0.0.9:443", "Secure", "Cam (3)")});
    lists.addReceivers({{"r1", "Mon1", "127.0.0.1:9000", "Wall (127.0.0.1:9000-Mon1)"},
                        {"r2", "Mon2", "127.0.0.1:9001",
                         "Dark (127.0.0.1:9001-Mon2)" + QString(notControllableMark)}});

    QCOMPARE(nodes.nodeOfSender("s1"), QStringLiteral("127.0.0.1:8080"));
    // A device that cannot be patched has its mark after the text; the node keeps its name.
    QCOMPARE(nodes.nodeLabel("127.0.0.1:9001"), QStringLiteral("Dark"));
    QCOMPARE(nodes.nodeLabel("127.0.0.1:8080"), QStringLiteral("Studio (A-1)"));
    QCOMPARE(nodes.nodeLabel("127.0.0.1:8081"), QStringLiteral("127.0.0.1"));
    QCOMPARE(nodes.nodeOfSender("s3"), QStringLiteral("https://10.0.0.9:443"));
    QCOMPARE(nodes.nodeLabel("https://10.0.0.9:443"), QStringLiteral("Secure"));
    QCOMPARE(nodes.nodeLabel("127.0.0.1:9000"), QStringLiteral("Wall"));
    QCOMPARE(nodes.nodeOfSender("r1"), QString());

    lists.removeNode("127.0.0.1:8080");
    QCOMPARE(nodes.nodeOfSender("s1"), QString());
    QCOMPARE(nodes.nodeLabel("127.0.0.1:8080"), QString());
    QCOMPARE(nodes.nodeOfSender("s2"), QStringLiteral("127.0.0.1:8081"));
}

void tst_DeviceLists::longListInTurns_data()
{
    QTest::addColumn<bool>("pick"); // the operator picks the other node's entry first
    QTest::addColumn<QString>("typed"); // and types this over it; empty: nothing

    QTest::newRow("empty_box") << false << QString();
    QTest::newRow("current_entry_kept") << true << QString();
    QTest::newRow("typed_text_kept") << true << QStringLiteral("10.0.0.9");
    QTest::newRow("typed_text_without_entry_kept") << false << QStringLiteral("10.0.0.9");
}

// A list longer than one turn takes goes into the box over several turns, each leaving the
// box in order with every text once, and leaves the operator's text and entry as they were.
// Taken out again, it goes in turns as well.
void tst_DeviceLists::longListInTurns()
{
    QFETCH(bool, pick);
    QFETCH(QString, typed);
    const QString a = QStringLiteral("10.0.0.1:80");
    const QString b = QStringLiteral("10.0.0.2:80");
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    // Entries of another node before and after the long list's.
    const QList<SenderConnection> other {senderRecord(b, "Cam1"),
                                         senderRecord("10.0.0.0:80", "Cam1")};
    lists.addSenders(other);
    if (pick)
        tx.setCurrentIndex(tx.findText(entry(b, "Cam1")));
    if (!typed.isEmpty())
        tx.setEditText(typed);
    const QString shown = tx.currentText();
    BoxWatch watch(&tx);
    QSignalSpy edited(&tx, &QComboBox::editTextChanged);
    QSignalSpy activated(&tx, QOverload<int>::of(&QComboBox::activated));
    QSignalSpy settled(&lists, &DeviceLists::settled);

    const QList<SenderConnection> records = longList(a);
    lists.addSenders(records);
    QVERIFY(!lists.isSettled());
    QVERIFY(tx.count() > other.size());
    QVERIFY(tx.count() <= other.size() + DeviceLists::rowsPerTurn);
    QVERIFY(settled.wait());
    QVERIFY(lists.isSettled());
    QCOMPARE(texts(tx), sortedTexts(records + other));
    QVERIFY(watch.changes > 1);
    watch.check();
    QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.mid(0, 3).join("; ")));
    QCOMPARE(lists.senderCount(), tx.count());
    QCOMPARE(lists.sender(records.first().displayText)->id, records.first().id);
    QCOMPARE(lists.nodeOfSender(records.first().id), a);

    lists.removeNode(a);
    QVERIFY(!lists.isSettled());
    QVERIFY(settled.wait());
    QCOMPARE(texts(tx), sortedTexts(other));
    watch.check();
    QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.mid(0, 3).join("; ")));
    QCOMPARE(tx.currentText(), shown);
    QCOMPARE(edited.size(), 0);
    QCOMPARE(activated.size(), 0);
    QCOMPARE(lists.senderCount(), other.size());
}

void tst_DeviceLists::longListChangedMidway_data()
{
    QTest::addColumn<QStringList>("steps"); // after the long list's first turn
    QTest::addColumn<bool>("listed"); // the long list's entries are in the box at the end
    QTest::addColumn<bool>("registered"); // the registry's entry of the node is

    QTest::newRow("removed") << QStringList {"remove"} << false << false;
    QTest::newRow("merged_again") << QStringList {"add"} << true << false;
    QTest::newRow("removed_and_merged_again") << QStringList {"remove", "add"} << true << false;
    QTest::newRow("merged_again_and_removed") << QStringList {"add", "remove"} << false << false;
    // The registry holds the whole list back, queued entries too, and gives it all back.
    QTest::newRow("registry_holds_back") << QStringList {"registry"} << false << true;
    QTest::newRow("registry_gives_back")
        << QStringList {"registry", "unregistered"} << true << false;
    QTest::newRow("removed_then_registry") << QStringList {"remove", "registry"} << false << true;
}

// The node's entries change while its long list is still going in: the box ends with its
// entries once, or with none of them.
void tst_DeviceLists::longListChangedMidway()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, listed);
    QFETCH(bool, registered);
    const QString a = QStringLiteral("10.0.0.1:80");
    const QString b = QStringLiteral("10.0.0.2:80");
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    const QList<SenderConnection> other {senderRecord(b, "Cam1")};
    lists.addSenders(other);
    tx.setCurrentIndex(0);
    tx.setEditText(QStringLiteral("10.0.0.9"));
    BoxWatch watch(&tx);
    QSignalSpy settled(&lists, &DeviceLists::settled);

    const QList<SenderConnection> records = longList(a);
    lists.addSenders(records);
    QVERIFY(!lists.isSettled());
    for (const QString &step : qAsConst(steps)) {
        if (step == QLatin1String("remove"))
            lists.removeNode(a);
        else if (step == QLatin1String("registry"))
            lists.setRegistryNodes({registryNode("registry n1 " + a + " s1=Registered")});
        else if (step == QLatin1String("unregistered"))
            lists.clearRegistry();
        else
            lists.addSenders(records);
    }
    if (!lists.isSettled())
        QVERIFY(settled.wait());
    QList<SenderConnection> expected = other;
    if (listed)
        expected += records;
    if (registered)
        expected += registryNode("registry n1 " + a + " s1=Registered").senders;
    QCOMPARE(texts(tx), sortedTexts(expected));
    QCOMPARE(lists.senderCount(), tx.count());
    watch.check();
    QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.mid(0, 3).join("; ")));
    QCOMPARE(!lists.sender(records.last().displayText), !listed);
    QCOMPARE(lists.nodeOfSender(records.first().id), listed ? a : QString());
    QCOMPARE(lists.nodeLabel(a), listed || registered ? QStringLiteral("Node") : QString());
}

// A registry of more entries than one turn takes leaves in turns and gives back, once each,
// the other sources' entries it held back; the operator's text and entry stay.
void tst_DeviceLists::registryLeavesInTurns()
{
    QComboBox tx;
    QComboBox rx;
    setUp(tx);
    setUp(rx);
    DeviceLists lists(&tx, &rx);
    const QString b = QStringLiteral("10.0.0.2:80");
    QList<SenderConnection> heldSenders {senderRecord(b, "Cam1")};
    QList<ReceiverConnection> heldReceivers;
    QList<DeviceLists::RegistryNode> nodes;
    for (int n = 0; n < DeviceLists::rowsPerTurn / 4; ++n) {
        const QString address = QStringLiteral("10.0.1.%1:80").arg(n);
        DeviceLists::RegistryNode node = registryNode(
            QStringLiteral("registry n%1 %2 s1=Cam1,s2=Cam2,s3=Cam3,s4=Cam4").arg(n).arg(address));
        node.receivers = {receiverRecord(address, "In1"), receiverRecord(address, "In2")};
        nodes.append(node);
        if (n % 50 == 0) {
            heldSenders += {senderRecord(address, "Cam1"), senderRecord(address, "Other")};
            heldReceivers += receiverRecord(address, "In1");
        }
    }
    lists.addSenders(heldSenders);
    lists.addReceivers(heldReceivers);
    QVERIFY(lists.isSettled());
    tx.setCurrentIndex(tx.findText(entry(b, "Cam1")));
    tx.setEditText(QStringLiteral("10.0.0.9"));
    lists.setRegistryNodes(nodes);
    QCOMPARE(lists.senderCount(), 1 + 4 * nodes.size());
    QCOMPARE(lists.receiverCount(), 2 * nodes.size());
    BoxWatch watch(&tx);
    QSignalSpy settled(&lists, &DeviceLists::settled);

    lists.clearRegistry();
    QVERIFY(!lists.isSettled());
    QVERIFY(settled.wait());
    QCOMPARE(texts(tx), sortedTexts(heldSenders));
    QStringList receiverTexts;
    for (const ReceiverConnection &record : qAsConst(heldReceivers))
        receiverTexts.append(record.displayText);
    receiverTexts.sort();
    QCOMPARE(texts(rx), receiverTexts);
    QCOMPARE(lists.senderCount(), tx.count());
    QCOMPARE(lists.receiverCount(), rx.count());
    watch.check();
    QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.mid(0, 3).join("; ")));
    QCOMPARE(lists.nodeLabel(nodes.at(1).address), QString());
    QCOMPARE(lists.nodeLabel(nodes.at(50).address), QStringLiteral("Node"));

    // A registry coming back holds them back again.
    lists.setRegistryNodes({nodes.at(50)});
    QVERIFY(!lists.sender(entry(nodes.at(50).address, "Other")));
    QCOMPARE(lists.senderCount(), heldSenders.size() - 2 + 4);
}

QTEST_MAIN(tst_DeviceLists)
#include "tst_devicelists.moc"
