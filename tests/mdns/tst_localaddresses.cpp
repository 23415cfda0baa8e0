/*
 * Checks how LocalAddresses::forInterface() trims a message before it goes out on one interface.
 * machine() describes a made-up host with two interfaces, so no real network is touched. Address
 * records that hold one of the machine's addresses are dropped unless the chosen interface has
 * that address too; everything else must come through unchanged. The table test covers the rule
 * one address at a time, the last test all sections of a message together.
 */
#include "mdns/localaddresses.h"

#include "fakeserver.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

// Made-up interface indexes. They match the scopes %2 and %3 of the link-local addresses in
// machine().
constexpr int Near = 2;
constexpr int Other = 3;

const QByteArray Host = "studio-a.local.";

LocalAddresses machine()
{
    LocalAddresses local;
    local.add(Near, QHostAddress(QStringLiteral("fe80::2%2")));
    local.add(Near, QHostAddress(QStringLiteral("192.0.2.2")));
    local.add(Other, QHostAddress(QStringLiteral("fe80::3%3")));
    local.add(Other, QHostAddress(QStringLiteral("198.51.100.3")));
    // Routers often give every interface the same link-local address.
    local.add(Near, QHostAddress(QStringLiteral("fe80::1%2")));
    // fe80::1 is now on both interfaces, so finding an address on the other one is not reason
    // enough to drop it.
    local.add(Other, QHostAddress(QStringLiteral("fe80::1%3")));
    return local;
}

} // namespace

class tst_LocalAddresses : public QObject
{
    Q_OBJECT

private slots:
    void addressRecord_data();
    void addressRecord();
    void everySectionAndTheRestKept();
};

void tst_LocalAddresses::addressRecord_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("kept");
    QTest::newRow("ip6_link_local_this_interface") << "fe80::2" << true;
    QTest::newRow("ip4_this_interface") << "192.0.2.2" << true;
    // Kept although the other interface has it as well, because Near has it too.
    QTest::newRow("ip6_on_both_interfaces") << "fe80::1" << true;
    QTest::newRow("other_ip6_link_local") << "fe80::3" << false;
    // A scope written in the record makes no difference to the outcome.
    QTest::newRow("other_ip6_link_local_scoped") << "fe80::3%3" << false;
    QTest::newRow("other_ip4") << "198.51.100.3" << false;
    // Addresses that belong to neither interface are not this machine's own, so there is no ground
    // to drop them.
    QTest::newRow("not_this_machine_ip6") << "2001:db8::9" << true;
    QTest::newRow("not_this_machine_ip4") << "203.0.113.9" << true;
}

void tst_LocalAddresses::addressRecord()
{
    QFETCH(QString, address);
    QFETCH(bool, kept);
    const Message out
        = machine().forInterface(records::response({records::address(Host, address)}), Near);
    // One record goes in, so the count alone tells whether it was kept.
    QCOMPARE(out.records().size(), kept ? 1 : 0);
}

void tst_LocalAddresses::everySectionAndTheRestKept()
{
    const QByteArray instance = "studio-a._nmos-node._tcp.local.";
    // Each section that carries addresses gets one to keep and one to drop, so a section left
    // unfiltered or emptied would show. The SRV record names the host but holds no address, and
    // must stay.
    Message message = records::response(
        {records::srv(instance, Host, 8080), records::address(Host, "fe80::3")},
        {records::address(Host, "fe80::2"), records::address(Host, "198.51.100.3")});
    message.addAuthorityRecord(records::address(Host, "fe80::3"));
    message.addAuthorityRecord(records::address(Host, "192.0.2.2"));
    message.addQuery(Query(Host, ANY));
    message.setTransactionId(7);
    // Differs from the interface asked for below: the filter must go by its argument, Near, and
    // pass this value through as it is.
    message.setInterfaceIndex(Other);

    const Message out = machine().forInterface(message, Near);
    QCOMPARE(out.records(), QList<Record>({records::srv(instance, Host, 8080)}));
    QCOMPARE(out.additionalRecords(), QList<Record>({records::address(Host, "fe80::2")}));
    QCOMPARE(out.authorityRecords(), QList<Record>({records::address(Host, "192.0.2.2")}));
    QCOMPARE(out.queries().size(), 1);
    QCOMPARE(out.queries().first().name(), Host);
    // From here on the checks cover the parts of the message that filtering must carry over:
    // sender, port, interface, id and the response flag.
    QCOMPARE(out.address(), message.address());
    QCOMPARE(out.port(), message.port());
    QCOMPARE(out.interfaceIndex(), Other);
    QCOMPARE(out.transactionId(), quint16(7));
    QVERIFY(out.isResponse());
}

QTEST_MAIN(tst_LocalAddresses)
#include "tst_localaddresses.moc"
