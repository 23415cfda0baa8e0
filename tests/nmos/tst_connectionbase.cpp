/*
 * Checks how the base URL of a device's Connection API is found and how endpoint URLs are built on
 * it. of() takes the device's href when there is one and otherwise builds a base from the node
 * address; whatever it refuses gives an empty URL and an error text. URLs are compared fully
 * encoded, as they would go out in a request.
 */
#include "nmos/connectionbase.h"

#include <QtTest>

class tst_ConnectionBase : public QObject
{
    Q_OBJECT

private slots:
    void of_data();
    void of();
    void urlsBelowTheBase();
};

void tst_ConnectionBase::of_data()
{
    QTest::addColumn<QString>("connectionApi"); // the device's href; empty: none
    QTest::addColumn<QString>("nodeAddress");
    QTest::addColumn<QString>("expected"); // empty: refused

    // Without an href the base is the node address with http and the v1.1 path added.
    QTest::newRow("node_address") << ""
                                  << "10.0.0.2:80"
                                  << "http://10.0.0.2:80/x-nmos/connection/v1.1/";
    // A scheme written in front of the node address is kept, not replaced by http.
    QTest::newRow("node_address_https") << ""
                                        << "https://node.local:443"
                                        << "https://node.local:443/x-nmos/connection/v1.1/";
    // The percent sign before an IPv6 zone has to be written as %25 inside a URL, so %eth0 becomes
    // %25eth0.
    QTest::newRow("node_address_ip6_zone") << ""
                                           << "[fe80::1%eth0]:80"
                                           << "http://[fe80::1%25eth0]:80/x-nmos/connection/v1.1/";
    // The href wins over the node address and keeps its version, v1.0; only the final slash is
    // added, so that paths can be appended.
    QTest::newRow("href_without_slash") << "http://10.0.0.9:8080/x-nmos/connection/v1.0"
                                        << "10.0.0.2:80"
                                        << "http://10.0.0.9:8080/x-nmos/connection/v1.0/";
    QTest::newRow("href_query_dropped") << "http://10.0.0.9/x-nmos/connection/v1.1/?a=b#c"
                                        << "10.0.0.2:80"
                                        << "http://10.0.0.9/x-nmos/connection/v1.1/";
    // The node address may be empty when there is an href, because it is not needed then.
    QTest::newRow("href_ip6") << "http://[2001:db8::9]:81/x-nmos/connection/v1.1/"
                              << ""
                              << "http://[2001:db8::9]:81/x-nmos/connection/v1.1/";
    // Without brackets nobody can tell whether 8080 is a port or the last group of the address, so
    // the href is refused, and the good node address does not step in.
    QTest::newRow("error_href_ip6_without_brackets")
        << "http://fe80::1:8080/x-nmos/connection/v1.1/"
        << "10.0.0.2:80" << QString();
    QTest::newRow("error_href_blank") << " http://10.0.0.9/x-nmos/connection/v1.1/"
                                      << "10.0.0.2:80" << QString();
    QTest::newRow("error_href_file") << "file:///etc/x-nmos/connection/v1.1/"
                                     << "10.0.0.2:80" << QString();
    // A node address is a host and port only; one with a path is refused.
    QTest::newRow("error_node_address") << ""
                                        << "10.0.0.2/x" << QString();
}

// Where a device is controlled: its href read as written, or its node address under the one
// address rule.
void tst_ConnectionBase::of()
{
    QFETCH(QString, connectionApi);
    QFETCH(QString, nodeAddress);
    QFETCH(QString, expected);

    QString error;
    const QUrl base = ConnectionBase::of(connectionApi, nodeAddress, &error);
    // A refused input gives an empty URL, whose text is empty too, so the same comparison serves
    // both kinds of row.
    QCOMPARE(base.toString(QUrl::FullyEncoded), expected);
    // Exactly one of the two is set: a base without an error, or an error without a base.
    QCOMPARE(error.isEmpty(), !expected.isEmpty());
}

void tst_ConnectionBase::urlsBelowTheBase()
{
    const QUrl base = ConnectionBase::of({}, QStringLiteral("[fe80::1%eth0]:80"), nullptr);
    // The id contains a slash and a question mark, which become %2F and %3F, so it stays one path
    // segment and starts no query.
    QCOMPARE(
        ConnectionBase::endpointUrl(base, QLatin1String("receivers"), QStringLiteral("a/b?c"),
                                    QLatin1String("staged"))
            .toString(QUrl::FullyEncoded),
        QStringLiteral(
            "http://[fe80::1%25eth0]:80/x-nmos/connection/v1.1/single/receivers/a%2Fb%3Fc/staged"));
    QCOMPARE(ConnectionBase::bulkReceiversUrl(base).toString(QUrl::FullyEncoded),
             QStringLiteral("http://[fe80::1%25eth0]:80/x-nmos/connection/v1.1/bulk/receivers"));
}

QTEST_MAIN(tst_ConnectionBase)
#include "tst_connectionbase.moc"
