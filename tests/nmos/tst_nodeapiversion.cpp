/*
 * Checks how the API version spoken to a node is picked: from a bare list of offers, from the
 * status and body of a node's own listing, and from what was learnt earlier for an address. The
 * first two run from tables in which an empty expected string stands for no shared version. What
 * is learnt is static state kept for the whole process, so the last test needs addresses no other
 * slot has taught and leaves its node-N entries behind.
 */
#include "nmos/nodeapiversion.h"

#include <QtTest>

class tst_NodeApiVersion : public QObject
{
    Q_OBJECT

private slots:
    void highestOf_data();
    void highestOf();
    void ofListing_data();
    void ofListing();
    void isBefore();
    void learntPerAddressWithinCapacity();
};

void tst_NodeApiVersion::highestOf_data()
{
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("expected");

    QTest::newRow("highest_spoken") << QStringList {"v1.0", "v1.2", "v1.1"} << "v1.2";
    // The answer is the bare version, without the slash that listings put after each entry.
    QTest::newRow("listing_slashes") << QStringList {"v1.1/", "v1.3/"} << "v1.3";
    // Compared as numbers: v1.10 is newer than v1.3, and not spoken here.
    QTest::newRow("numeric_not_text") << QStringList {"v1.10", "v1.2"} << "v1.2";
    QTest::newRow("error_leading_zero") << QStringList {"v1.03"} << QString();
    QTest::newRow("error_major_two") << QStringList {"v2.0"} << QString();
    QTest::newRow("error_empty") << QStringList() << QString();
}

void tst_NodeApiVersion::highestOf()
{
    QFETCH(QStringList, offered);
    QFETCH(QString, expected);
    QCOMPARE(NodeApiVersion::highestOf(offered), expected);
}

void tst_NodeApiVersion::ofListing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("listed") << 200 << QByteArray(R"(["v1.1/","v1.2/"])") << "v1.2";
    // A readable listing with no shared version gives an empty answer, unlike the unreadable or
    // empty ones below, which give v1.3.
    QTest::newRow("none_spoken") << 200 << QByteArray(R"(["v3.0/"])") << QString();
    // A node without a readable listing is spoken to in the highest version.
    QTest::newRow("not_found_highest") << 404 << QByteArray("{}") << "v1.3";
    QTest::newRow("not_a_list_highest") << 200 << QByteArray("<html/>") << "v1.3";
    QTest::newRow("empty_list_highest") << 200 << QByteArray("[]") << "v1.3";
}

void tst_NodeApiVersion::ofListing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(NodeApiVersion::ofListing(status, body), expected);
}

void tst_NodeApiVersion::isBefore()
{
    QVERIFY(NodeApiVersion::isBefore("v1.1", "v1.2"));
    // The comparison is strict: a version is not before itself.
    QVERIFY(!NodeApiVersion::isBefore("v1.2", "v1.2"));
    QVERIFY(!NodeApiVersion::isBefore("v1.3", "v1.2"));
}

void tst_NodeApiVersion::learntPerAddressWithinCapacity()
{
    QCOMPARE(NodeApiVersion::of("10.0.0.1:80"), NodeApiVersion::fallback());
    NodeApiVersion::learn("10.0.0.1:80", "v1.1");
    // v9.9 is not spoken here, so learning it must leave the address unknown.
    NodeApiVersion::learn("10.0.0.2:80", "v9.9");
    QCOMPARE(NodeApiVersion::of("10.0.0.1:80"), QStringLiteral("v1.1"));
    QVERIFY(!NodeApiVersion::isKnown("10.0.0.2:80"));
    // Past the capacity the node learnt longest ago is forgotten first.
    for (int i = 0; i < NodeApiVersion::capacity; ++i)
        NodeApiVersion::learn(QStringLiteral("node-%1").arg(i), "v1.2");
    // The loop brings in as many new addresses as there is room for, which pushes out the one
    // learnt before them.
    QVERIFY(!NodeApiVersion::isKnown("10.0.0.1:80"));
    QCOMPARE(NodeApiVersion::of(QStringLiteral("node-%1").arg(NodeApiVersion::capacity - 1)),
             QStringLiteral("v1.2"));
}

QTEST_MAIN(tst_NodeApiVersion)
#include "tst_nodeapiversion.moc"
