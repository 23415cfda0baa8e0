#include "nmos/nodetls.h"

#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/logcapture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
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
    bool openssl(const QStringList &arguments);
    bool makeCa(const QString &name);
    bool makeNodeCertificate(const QString &name, const QString &ca, const QString &subjectAltName);
    QString file(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

bool tst_NodeTls::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(arguments.join(' ')),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool tst_NodeTls::makeCa(const QString &name)
{
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "2",
                    "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

bool tst_NodeTls::makeNodeCertificate(const QString &name, const QString &ca,
                                      const QString &subjectAltName)
{
    QFile extensions(file(name + ".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("basicConstraints=CA:FALSE\nsubjectAltName=" + subjectAltName.toUtf8()
                     + "\nextendedKeyUsage=serverAuth\n");
    extensions.close();
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name})
        && openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile",
                    name + ".ext"});
}

void tst_NodeTls::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("VelmoraPatchdeck"));
    QVERIFY(dir.isValid());
    QVERIFY(makeCa("plant-ca"));
    QVERIFY(makeCa("other-ca"));
    QVERIFY(makeNodeCertificate("node", "plant-ca", "IP:127.0.0.1"));
    QVERIFY(makeNodeCertificate("elsewhere", "plant-ca", "DNS:node.example"));
}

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

    if (!settingBundle.isEmpty())
        QSettings().setValue(NodeTls::bundleSetting, file(settingBundle + ".pem"));
    if (!environmentBundle.isEmpty())
        qputenv(NodeTls::bundleVariable, file(environmentBundle + ".pem").toUtf8());

    FakeNode node;
    QFile certificateFile(file(certificate + ".pem"));
    QFile keyFile(file(certificate + ".key"));
    QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslKey key(keyFile.readAll(), QSsl::Ec);
    QVERIFY(!key.isNull());
    node.useTls(QSslCertificate::fromData(certificateFile.readAll()), key);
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
        QVERIFY(node.requests().isEmpty());
        QCOMPARE(log.messages(QtWarningMsg).value(0), "Unable to connect: " + expectedError);
    }
}

void tst_NodeTls::unreadableBundleIsLogged()
{
    qputenv(NodeTls::bundleVariable, dir.path().toUtf8());
    LogCapture log;
    NodeTls::configuration();
    QCOMPARE(log.messages(QtWarningMsg),
             QStringList("Plant CA bundle " + dir.path()
                         + " not read: not a readable file of at most 4 MB"));
}

QTEST_MAIN(tst_NodeTls)
#include "tst_nodetls.moc"
