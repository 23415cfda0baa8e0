#include "app/manualdevice.h"

#include "nmos/nmosapi.h"

#include <QtTest>

// Manual devices are stored as an address and a port apart; what settings hold must still
// reach the same node under the one address rule.
class tst_ManualDevice : public QObject
{
    Q_OBJECT

private slots:
    void nodeAddress_data();
    void nodeAddress();
};

void tst_ManualDevice::nodeAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expectedUrl"); // of the senders list; empty: no node address

    const QString senders = QStringLiteral("/x-nmos/node/v1.3/senders/");
    QTest::newRow("ip4") << "10.0.0.5" << 80 << "http://10.0.0.5:80" + senders;
    QTest::newRow("name") << "mydevice.local" << 8080 << "http://mydevice.local:8080" + senders;
    QTest::newRow("ip6_decimal_last_group")
        << "fe80::1234" << 80 << "http://[fe80::1234]:80" + senders;
    QTest::newRow("ip6_zone") << "fe80::1%eth0" << 8080 << "http://[fe80::1%25eth0]:8080" + senders;
    QTest::newRow("ip6_bracketed") << "[2001:db8::7]" << 80 << "http://[2001:db8::7]:80" + senders;
    QTest::newRow("error_address_with_port") << "10.0.0.5:80" << 80 << QString();
    QTest::newRow("error_bracketed_with_port") << "[fe80::1]:80" << 80 << QString();
    QTest::newRow("error_path") << "10.0.0.5/x" << 80 << QString();
}

void tst_ManualDevice::nodeAddress()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, expectedUrl);

    const QString nodeAddress = ManualDevice {address, port}.nodeAddress();
    QCOMPARE(nodeAddress.isEmpty(), expectedUrl.isEmpty());
    if (!nodeAddress.isEmpty())
        QCOMPARE(
            NmosApi::nodeUrl(nodeAddress, QLatin1String("/senders/")).toString(QUrl::FullyEncoded),
            expectedUrl);
}

QTEST_MAIN(tst_ManualDevice)
#include "tst_manualdevice.moc"
