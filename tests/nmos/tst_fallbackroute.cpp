/*
 * Checks the two questions asked when a request to a node fails: whether the node could not be
 * reached at that address, and what the same URL looks like at its fallback address. The first
 * table feeds FallbackRoute::unreachable a network error, an HTTP status and a connect-timeout
 * flag. The second gives FallbackRoute::at a URL with the node's listed and fallback addresses and
 * compares the result as text, an empty text meaning that the URL must not be moved.
 */
#include "nmos/fallbackroute.h"

#include <QtTest>

class tst_FallbackRoute : public QObject
{
    Q_OBJECT

private slots:
    void unreachable_data();
    void unreachable();
    void at_data();
    void at();
};

void tst_FallbackRoute::unreachable_data()
{
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("status");
    // Needed because TimeoutError alone does not say whether the time ran out while connecting or
    // while waiting for the answer; two rows below differ in nothing else.
    QTest::addColumn<bool>("connectTimedOut");
    QTest::addColumn<bool>("expected");

    // Status 0 stands for no HTTP answer. The flag is false here and the row still expects true,
    // so the error alone is enough.
    QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << 0 << false << true;
    QTest::newRow("no_route") << QNetworkReply::UnknownNetworkError << 0 << false << true;
    QTest::newRow("name_not_found") << QNetworkReply::HostNotFoundError << 0 << false << true;
    QTest::newRow("connect_timeout") << QNetworkReply::TimeoutError << 0 << true << true;
    // A node took the connection: another of its addresses meets the same node.
    QTest::newRow("answer_timeout") << QNetworkReply::TimeoutError << 0 << false << false;
    QTest::newRow("closed_midway") << QNetworkReply::RemoteHostClosedError << 0 << false << false;
    // A handshake can fail only after the host took the connection, so this does not count as
    // unreachable.
    QTest::newRow("certificate_refused")
        << QNetworkReply::SslHandshakeFailedError << 0 << false << false;
    QTest::newRow("http_500") << QNetworkReply::InternalServerError << 500 << false << false;
    // There is an error although the status is 200: the status shows that the node answered.
    QTest::newRow("too_large") << QNetworkReply::UnknownContentError << 200 << false << false;
    QTest::newRow("answered") << QNetworkReply::NoError << 200 << false << false;
}

void tst_FallbackRoute::unreachable()
{
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, status);
    QFETCH(bool, connectTimedOut);
    QFETCH(bool, expected);
    NmosReply::Result result;
    result.error = error;
    result.httpStatus = status;
    // The field is just the connect-timeout input, despite sharing its name with the function,
    // which also weighs the error.
    result.unreachable = connectTimedOut;
    QCOMPARE(FallbackRoute::unreachable(result), expected);
}

void tst_FallbackRoute::at_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected"); // empty: not the node's to move

    QTest::newRow("node_api") << "http://10.0.0.1:8080/x-nmos/node/v1.3/senders/"
                              << "10.0.0.1:8080"
                              << "10.0.1.1:8080"
                              << "http://10.0.1.1:8080/x-nmos/node/v1.3/senders/";
    // The node's own port is replaced by the fallback's, here 8080 by 9090, while path and scheme
    // stay.
    QTest::newRow("fallback_on_other_port") << "http://10.0.0.1:8080/x-nmos/node/v1.3/self"
                                            << "10.0.0.1:8080"
                                            << "10.0.1.1:9090"
                                            << "http://10.0.1.1:9090/x-nmos/node/v1.3/self";
    // A URL without a port matches the node's ":80", as that is the default for http. The moved
    // URL has the port written out.
    QTest::newRow("href_default_port") << "http://10.0.0.1/x-nmos/connection/v1.1/"
                                       << "10.0.0.1:80"
                                       << "10.0.1.1:80"
                                       << "http://10.0.1.1:80/x-nmos/connection/v1.1/";
    // The Connection API at another port of the node's host stays at that port.
    QTest::newRow("href_other_port") << "http://10.0.0.1:3000/x-nmos/connection/v1.1/single/"
                                     << "10.0.0.1:80"
                                     << "10.0.1.1:8080"
                                     << "http://10.0.1.1:3000/x-nmos/connection/v1.1/single/";
    // The brackets of the IPv6 address and the query both have to survive the move.
    QTest::newRow("ipv6_fallback") << "http://10.0.0.1:80/x-manufacturer/stream.sdp?x=1"
                                   << "10.0.0.1:80"
                                   << "[fd00::1]:80"
                                   << "http://[fd00::1]:80/x-manufacturer/stream.sdp?x=1";
    QTest::newRow("ipv6_listed") << "http://[fd00::1]:80/x-nmos/node/v1.3/"
                                 << "[fd00::1]:80"
                                 << "10.0.0.1:80"
                                 << "http://10.0.0.1:80/x-nmos/node/v1.3/";
    // For https, the node and fallback addresses carry the scheme in front; a bare host and port
    // goes with http in the other rows.
    QTest::newRow("https") << "https://node-a.example:443/x-nmos/node/v1.3/"
                           << "https://node-a.example:443"
                           << "https://10.0.1.1:8443"
                           << "https://10.0.1.1:8443/x-nmos/node/v1.3/";
    // Host names are compared without regard to case.
    QTest::newRow("host_case") << "http://Node-A.Example:80/x-nmos/node/v1.3/"
                               << "node-a.example:80"
                               << "10.0.1.1:80"
                               << "http://10.0.1.1:80/x-nmos/node/v1.3/";
    QTest::newRow("error_href_at_other_host") << "http://10.0.0.9/x-nmos/connection/v1.1/"
                                              << "10.0.0.1:80"
                                              << "10.0.1.1:80"
                                              << "";
    // The name might lead to the node, but it is not the listed address, so the URL is left alone.
    QTest::newRow("error_href_by_name") << "http://node-a.example/x-nmos/connection/v1.1/"
                                        << "10.0.0.1:80"
                                        << "10.0.1.1:80"
                                        << "";
    // This fallback is a URL with a path and no port and not an address, so nothing is built from
    // it.
    QTest::newRow("error_fallback_no_address") << "http://10.0.0.1:80/x-nmos/node/v1.3/"
                                               << "10.0.0.1:80"
                                               << "http://10.0.1.1/"
                                               << "";
}

void tst_FallbackRoute::at()
{
    QFETCH(QString, url);
    QFETCH(QString, node);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    // An empty QUrl turns into an empty text, which is how the rows that expect no move are
    // matched.
    QCOMPARE(FallbackRoute::at(QUrl(url), node, fallback).toString(), expected);
}

QTEST_MAIN(tst_FallbackRoute)
#include "tst_fallbackroute.moc"
