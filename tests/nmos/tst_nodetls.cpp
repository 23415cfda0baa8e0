/*
 * Runs NmosClient against a fake https node and checks which CA bundle makes it accept the node's
 * certificate. initTestCase makes the certificates once, and init clears the two places that can
 * name a bundle, a setting and an environment variable. httpsNode fills them from its data row,
 * starts the node and makes three client calls, then compares results, error text and warnings
 * with the error the row expects. The last test names a bundle that cannot be read and checks the
 * warning.
 */
#include "nmos/nodetls.h"

#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/logcapture.h"
#include "support/testcertificates.h"

#include <QCoreApplication>
#include <QSettings>
#include <QtTest>

namespace {

const QString receiverId = QStringLiteral("ec000000-0000-4000-8000-000000000002");

} // namespace

// A fake node speaking https with certificates made by openssl for this run: a plant CA, a
// second CA nobody trusts, and node certificates for 127.0.0.1 and for another name.
class tst_NodeTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void httpsNode_data();
    void httpsNode();
    void unreadableBundleIsLogged();

private:
    TestCertificates certificates;
};

// The two names decide where a default-constructed QSettings keeps its values, so they are set
// before init or httpsNode makes one. If make fails, Qt Test runs none of the tests.
void tst_NodeTls::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("VelmoraPatchdeck"));
    QVERIFY(certificates.make());
}

// Qt Test calls this before each test function and each data row, so a bundle named by one row
// cannot let a later one pass.
void tst_NodeTls::init()
{
    QSettings().remove(NodeTls::bundleSetting);
    qunsetenv(NodeTls::bundleVariable);
}

void tst_NodeTls::httpsNode_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("settingBundle"); // empty: not set
    QTest::addColumn<QString>("environmentBundle");
    QTest::addColumn<QString>("expectedError"); // empty: everything works

    QTest::newRow("trusted_by_setting") << "node"
                                        << "plant-ca"
                                        << ""
                                        << "";
    QTest::newRow("trusted_by_environment") << "node"
                                            << ""
                                            << "plant-ca"
                                            << "";
    // The setting names a CA that did not issue the node's certificate, the environment the one
    // that did: the row passes only if the environment's bundle still counts beside the setting's.
    QTest::newRow("trusted_with_both") << "node"
                                       << "other-ca"
                                       << "plant-ca"
                                       << "";
    const QString unknownIssuer = QStringLiteral(
        "Certificate of 127.0.0.1 not accepted: The issuer certificate of a locally looked up "
        "certificate could not be found; No certificates could be verified");
    QTest::newRow("error_unknown_ca") << "node"
                                      << ""
                                      << "" << unknownIssuer;
    QTest::newRow("error_other_plant_ca") << "node"
                                          << "other-ca"
                                          << "" << unknownIssuer;
    QTest::newRow("error_other_host")
        << "elsewhere"
        << "plant-ca"
        << ""
        << "Certificate of 127.0.0.1 not accepted: The host name did not match any of the valid "
           "hosts for this certificate";
}

// Node API queries, Connection API patches and manifests of an https node all go over TLS
// and verify the node; a failed verification fails the exchange with the host in its text.
void tst_NodeTls::httpsNode()
{
    QFETCH(QString, certificate);
    QFETCH(QString, settingBundle);
    QFETCH(QString, environmentBundle);
    QFETCH(QString, expectedError);

    // Rows hold bare names because the path is known only at run time: "plant-ca" becomes the path
    // of plant-ca.pem. Both places are filled before the client exists, so it does not matter when
    // it reads them.
    if (!settingBundle.isEmpty())
        QSettings().setValue(NodeTls::bundleSetting, certificates.file(settingBundle + ".pem"));
    if (!environmentBundle.isEmpty())
        qputenv(NodeTls::bundleVariable, certificates.file(environmentBundle + ".pem").toUtf8());

    FakeNode node;
    QVERIFY(certificates.serve(node, certificate));
    node.respondJson("GET", QByteArray(nodeApiPath) + "/senders/", R"([{"id":"x"}])");
    node.respondJson("PATCH",
                     QByteArray(connectionApiPath) + "/single/receivers/" + receiverId.toUtf8()
                         + "/staged",
                     "{}");
    node.respond("GET", "/stream.sdp", HttpResponse::text("v=0\r\ns=Cam1\r\n"));
    const QString address = "https://" + node.address();

    NmosClient client;
    LogCapture log;
    const bool listed = client.hasSenders(address);
    NmosClient::ReceiverInfo receiver;
    receiver.id = receiverId;
    receiver.address = address;
    QString error;
    const bool patched = client.disableReceiver(receiver, &error);
    NmosClient::SenderInfo sender;
    sender.manifestHref = address + "/stream.sdp";
    QString sdp;
    const bool fetched = client.fetchSenderSdp(sender, sdp);

    // The three calls must agree: one that skipped verification would succeed in an error row and
    // fail here.
    QCOMPARE(listed, expectedError.isEmpty());
    QCOMPARE(patched, expectedError.isEmpty());
    QCOMPARE(fetched, expectedError.isEmpty());
    // A failure names where the PATCH went.
    QCOMPARE(error,
             expectedError.isEmpty() ? expectedError : node.address() + ": " + expectedError);
    if (expectedError.isEmpty()) {
        // The versions the node serves, its senders, the patch and the SDP.
        QCOMPARE(node.requestLines().size(), 4);
    } else {
        // The TLS handshake fails before any HTTP is sent, so the node has no request on record.
        QVERIFY(node.requests().isEmpty());
        // The first warning comes without the node's address that the PATCH error carries. If
        // nothing was logged, value(0) gives an empty string and the comparison fails instead of
        // reading past the list.
        QCOMPARE(log.messages(QtWarningMsg).value(0), "Unable to connect: " + expectedError);
    }
}

void tst_NodeTls::unreadableBundleIsLogged()
{
    qputenv(NodeTls::bundleVariable, certificates.path().toUtf8());
    LogCapture log;
    NodeTls::configuration();
    // The whole list is compared, so a second warning would fail the test as well as a missing
    // one.
    QCOMPARE(log.messages(QtWarningMsg),
             QStringList("Plant CA bundle " + certificates.path()
                         + " not read: not a readable file of at most 4 MB"));
}

QTEST_MAIN(tst_NodeTls)
#include "tst_nodetls.moc"
