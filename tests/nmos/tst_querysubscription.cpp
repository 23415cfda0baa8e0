/*
 * Checks how QuerySubscription opens its WebSocket and receives data, with a fake registry and a
 * real socket server on the local host. The subscription posts to the registry, reads the socket
 * address from ws_href in the answer and connects there. One test varies the CA bundle to see
 * whether a secure socket opens, the other sends a message of several megabytes in differently
 * sized frames. The socket server must listen before the registry's answer is written, because the
 * answer contains its port.
 */
#include "nmos/querysubscription.h"

#include "nmos/nodetls.h"
#include "support/fakenode.h"
#include "support/testcertificates.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <memory>
#include <vector>

// The subscription's WebSocket against a wss server with certificates made for this run.
class tst_QuerySubscription : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secureSocketVerified_data();
    void secureSocketVerified();
    void messageLargerThanTheReadBuffer_data();
    void messageLargerThanTheReadBuffer();

private:
    // Made once in initTestCase() and then shared by the rows of the secure test.
    TestCertificates certificates;
};

// QtTest calls this before the other test functions and runs none of them if it fails, so they can
// count on the certificate files.
void tst_QuerySubscription::initTestCase()
{
    QVERIFY(certificates.make());
}

void tst_QuerySubscription::secureSocketVerified_data()
{
    QTest::addColumn<QString>("bundle"); // the plant CA bundle set; empty: none
    QTest::addColumn<bool>("opens");
    QTest::newRow("plant_ca_bundle") << "plant-ca" << true;
    QTest::newRow("error_no_bundle") << "" << false;
}

// A wss subscription socket is verified as https requests are: against the plant CA bundle.
void tst_QuerySubscription::secureSocketVerified()
{
    QFETCH(QString, bundle);
    QFETCH(bool, opens);
    // The variable belongs to the whole process, so the row without a bundle has to remove it
    // instead of just leaving it alone. It is set before the subscription is created.
    if (bundle.isEmpty())
        qunsetenv(NodeTls::bundleVariable);
    else
        qputenv(NodeTls::bundleVariable, certificates.file(bundle + ".pem").toUtf8());

    QWebSocketServer server(QStringLiteral("registry"), QWebSocketServer::SecureMode);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QFile certificate(certificates.file("node.pem"));
    QFile key(certificates.file("node.key"));
    QVERIFY(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    tls.setLocalCertificate(QSslCertificate(&certificate));
    // QSslKey must be told the algorithm; with one that does not fit the file the key would be
    // null and the handshake would fail.
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
    // The server asks for no client certificate, so the outcome depends only on how the client
    // judges the server.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(tls);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Accepted sockets are kept so that they can be deleted at the end, while the server that is
    // their parent still exists.
    QList<QWebSocket *> accepted;
    connect(&server, &QWebSocketServer::newConnection, this,
            [&] { accepted.append(server.nextPendingConnection()); });

    FakeNode registry;
    // The 201 answer stands for a created subscription and sends the client to the socket server
    // above.
    registry.respondJson("POST", "/x-nmos/query/v1.3/subscriptions",
                         QStringLiteral(R"({"id":"s","ws_href":"wss://127.0.0.1:%1/ws"})")
                             .arg(server.serverPort())
                             .toUtf8(),
                         201);
    QNetworkAccessManager manager;
    QuerySubscription subscription(&manager, QUrl(registry.url("/x-nmos/query/v1.3")),
                                   QueryResourceType::Senders, 5000, 1024 * 1024);
    QSignalSpy connected(&subscription, &QuerySubscription::connected);
    QSignalSpy dropped(&subscription, &QuerySubscription::dropped);
    subscription.start();

    // Waits for whichever signal comes first. The failing row thus ends as soon as the socket is
    // dropped, without sitting out a timeout for a connection that must not come.
    QTRY_COMPARE(connected.size() + dropped.size(), 1);
    QCOMPARE(connected.size(), opens ? 1 : 0);
    qunsetenv(NodeTls::bundleVariable);
    qDeleteAll(accepted);
}

// The message is between 4 and 16 MiB, so frames of 64 KiB split it into more than 64 parts, while
// 16 MiB lets it go out as one.
void tst_QuerySubscription::messageLargerThanTheReadBuffer_data()
{
    QTest::addColumn<quint64>("frameBytes");
    QTest::newRow("many_frames") << quint64(64 * 1024);
    QTest::newRow("one_frame") << quint64(16 * 1024 * 1024);
}

// A message of several megabytes arrives whole, in many frames or in one (a read buffer bound
// below a frame's size stalls the socket for good).
void tst_QuerySubscription::messageLargerThanTheReadBuffer()
{
    QFETCH(quint64, frameBytes);
    QWebSocketServer server(QStringLiteral("registry"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QJsonArray data;
    const QString padding(200, QLatin1Char('x'));
    // Each entry carries the padded sender twice, as "pre" and "post", which makes about 490
    // bytes; 10000 of them come to some 4.9 million bytes.
    for (int n = 0; n < 10000; ++n) {
        const QJsonObject sender {{"id", QString::number(n)}, {"description", padding}};
        data.append(QJsonObject {{"path", QString::number(n)}, {"pre", sender}, {"post", sender}});
    }
    const QString message = QString::fromUtf8(
        QJsonDocument(QJsonObject {{"grain_type", "event"},
                                   {"grain", QJsonObject {{"topic", "/senders/"}, {"data", data}}}})
            .toJson(QJsonDocument::Compact));
    // The text is plain ASCII, so the count of characters is also the count of bytes on the wire.
    QVERIFY(message.size() > 4 * 1024 * 1024);
    // Declared after the server so that it is destroyed first. The sockets are children of the
    // server, and the other order would delete them twice.
    std::vector<std::unique_ptr<QWebSocket>> accepted;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        QWebSocket *socket = accepted.emplace_back(server.nextPendingConnection()).get();
        // The frame size has to be set before sending, as it decides how this message is cut up.
        socket->setOutgoingFrameSize(frameBytes);
        socket->sendTextMessage(message);
    });

    FakeNode registry;
    registry.respondJson("POST", "/x-nmos/query/v1.3/subscriptions",
                         QStringLiteral(R"({"id":"s","ws_href":"ws://127.0.0.1:%1/ws"})")
                             .arg(server.serverPort())
                             .toUtf8(),
                         201);
    QNetworkAccessManager manager;
    // The last argument is 32 MiB, above the size of the message; the secure test, which sends no
    // messages, passes 1 MiB.
    QuerySubscription subscription(&manager, QUrl(registry.url("/x-nmos/query/v1.3")),
                                   QueryResourceType::Senders, 5000, 32 * 1024 * 1024);
    QSignalSpy changed(&subscription, &QuerySubscription::changed);
    QSignalSpy dropped(&subscription, &QuerySubscription::dropped);
    subscription.start();
    QVERIFY(changed.wait(20000));
    // One signal has to carry the 10000 changes together, which shows that the message was not
    // handed on in parts.
    QCOMPARE(changed.first().at(1).value<QVector<ResourceChange>>().size(), 10000);
    QVERIFY(dropped.isEmpty());
}

QTEST_MAIN(tst_QuerySubscription)
#include "tst_querysubscription.moc"
