/*
 * Checks how manual devices are kept in QSettings: the stored array layout, what loading makes of
 * odd or damaged entries, and how adding and removing change both list and settings. Tests write
 * through a store or put raw keys in place, then compare the result as "address:port" texts. All
 * of them share the settings that store() opens, so these are emptied before each run.
 */
#include "app/manualdevicestore.h"

#include "support/manualdevicesettings.h"

#include <QtTest>

namespace {
// Reads through a new store on its own QSettings object, so the result comes from the settings and
// not from the list of the store that wrote them.
QList<ManualDevice> loaded()
{
    QSettings settings = store();
    ManualDeviceStore devices(&settings);
    devices.load();
    return devices.devices();
}
} // namespace

class tst_ManualDeviceStore : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void savedArrayLayout();
    void load_data();
    void load();
    void damagedArraySizeIsBounded();
    void emptyAddressGoneAtNextSave();
    void addAndRemove();
};

void tst_ManualDeviceStore::init()
{
    // Qt Test calls init before every test function and every data row, so no row sees entries
    // left by the one before.
    store().clear();
}

void tst_ManualDeviceStore::savedArrayLayout()
{
    QSettings settings = store();
    ManualDeviceStore devices(&settings);
    QVERIFY(devices.add({"10.0.0.5", 80}));
    QVERIFY(devices.add({"studio-b.local", 8080}));

    // QSettings numbers array entries from 1 and keeps the count in a separate size key, so two
    // devices give groups 1 and 2.
    QCOMPARE(settings.value("manualDevices/size").toInt(), 2);
    QCOMPARE(settings.value("manualDevices/1/address").toString(), QStringLiteral("10.0.0.5"));
    QCOMPARE(settings.value("manualDevices/1/port").toInt(), 80);
    QCOMPARE(settings.value("manualDevices/2/address").toString(),
             QStringLiteral("studio-b.local"));
    QCOMPARE(settings.value("manualDevices/2/port").toInt(), 8080);
    // Listing the groups and keys also catches extra ones, which reading known keys would miss.
    // The second beginGroup nests, giving manualDevices/1.
    settings.beginGroup("manualDevices");
    QCOMPARE(settings.childGroups(), QStringList({"1", "2"}));
    settings.beginGroup("1");
    QCOMPARE(settings.childKeys(), QStringList({"address", "port"}));
}

void tst_ManualDeviceStore::load_data()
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
    // Loading keeps spaces, a port above 65535 and duplicates, although add refuses a device
    // already listed.
    QTest::newRow("taken_as_stored") << QStringList {" 10.0.0.5 |70000", " 10.0.0.5 |70000"}
                                     << QStringList {" 10.0.0.5 :70000", " 10.0.0.5 :70000"};
    QTest::newRow("empty_array") << QStringList {} << QStringList {};
}

void tst_ManualDeviceStore::load()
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

    QCOMPARE(keysOf(loaded()), expected);
}

// A size key claiming two billion entries must neither hold start-up nor lose the real ones.
void tst_ManualDeviceStore::damagedArraySizeIsBounded()
{
    storeDevices({{"10.0.0.5", 80}, {"10.0.0.6", 81}});
    // Overwrites only the count; the two entries stay as stored.
    store().setValue("manualDevices/size", 2147483647);
    // Must precede the load; the test fails if this exact warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         "Manual devices: the settings list 2147483647 entries; reading the "
                         "first 10000");
    QCOMPARE(keysOf(loaded()), QStringList({"10.0.0.5:80", "10.0.0.6:81"}));
}

void tst_ManualDeviceStore::emptyAddressGoneAtNextSave()
{
    // The entry with the empty address reaches the settings here; load leaves it out of the list,
    // and save writes that list back.
    storeDevices({{"", 80}, {"10.0.0.6", 81}});
    QSettings settings = store();
    ManualDeviceStore devices(&settings);
    devices.load();
    devices.save();
    QCOMPARE(storedKeys(), QStringList({"10.0.0.6:81"}));
}

// Entries are the same only with the same address, letter case included, and port.
void tst_ManualDeviceStore::addAndRemove()
{
    QSettings settings = store();
    ManualDeviceStore devices(&settings);
    QVERIFY(devices.add({"10.0.0.5", 80}));
    QVERIFY(!devices.add({"10.0.0.5", 80}));
    QVERIFY(devices.add({"10.0.0.5", 81}));
    QVERIFY(devices.add({"Studio.local", 80}));
    QVERIFY(devices.add({"studio.local", 80}));
    // No save is called here, so add itself must have written the settings.
    QCOMPARE(storedKeys(),
             QStringList({"10.0.0.5:80", "10.0.0.5:81", "Studio.local:80", "studio.local:80"}));

    QVERIFY(devices.remove({"10.0.0.5", 81}));
    QVERIFY(!devices.remove({"10.0.0.5", 81}));
    QVERIFY(devices.contains({"studio.local", 80}));
    QCOMPARE(keysOf(devices.devices()),
             QStringList({"10.0.0.5:80", "Studio.local:80", "studio.local:80"}));
    // The refused second removal changed nothing, and the settings still match the list in content
    // and order.
    QCOMPARE(storedKeys(), keysOf(devices.devices()));
}

QTEST_MAIN(tst_ManualDeviceStore)
#include "tst_manualdevicestore.moc"
