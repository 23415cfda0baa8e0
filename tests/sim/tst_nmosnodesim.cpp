/*
 * Runs the built simulator as a child process and checks it from outside, through its standard
 * output, HTTP, mDNS and exit code. The long test reads the node addresses the program prints,
 * sends requests to them, then terminates it and waits for the service records to go. The
 * table-driven test covers runs that end by themselves. One listening socket, opened before the
 * tests, supplies a port that is already taken.
 */
#include "httpexchange.h"
#include "support/schemacheck.h"

#include "mdns/browser.h"
#include "mdns/server.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

namespace {

constexpr int timeoutMs = 15000;

} // namespace

// The program itself: its command line, what it prints, and a clean stop on SIGTERM.
class tst_NmosNodeSim : public QObject
{
    Q_OBJECT

private slots:
    // Given no port number, listen() takes a free one from the system, and the socket stays open
    // so that the error_busy_port row finds it occupied.
    void initTestCase() { QVERIFY(busy.listen(QHostAddress::LocalHost)); }
    void servesAnnouncesAndStops();
    void exitCodes_data();
    void exitCodes();

private:
    QTcpServer busy;
};

void tst_NmosNodeSim::servesAnnouncesAndStops()
{
    QMdnsEngine::Server mdns;
    QMdnsEngine::Browser browser(&mdns, "_nmos-node._tcp.local.");
    // Both spies exist before the process starts, so no announcement can arrive unrecorded.
    QSignalSpy added(&browser, &QMdnsEngine::Browser::serviceAdded);
    QSignalSpy removed(&browser, &QMdnsEngine::Browser::serviceRemoved);

    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system choose, hence the addresses are read from the output. The fault names
    // node 2 alone, leaving node 1 to answer normally.
    simulator.start(QStringLiteral(NMOS_NODE_SIM),
                    {"--nodes", "2", "--port", "0", "--name", "booth", "--fault", "2:404",
                     "--audio-receivers", "0"});
    QVERIFY(simulator.waitForStarted());

    // One line per node: Node "<label>" at <host:port>
    QStringList addresses;
    const QRegularExpression line(
        QStringLiteral("^Node \"(booth-[12])\" at (127\\.0\\.0\\.1:\\d+)\\n$"));
    // The lambda runs again on each poll while addresses keeps what earlier polls found;
    // canReadLine() leaves a half-written line for the next one.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            while (simulator.canReadLine()) {
                const QRegularExpressionMatch match
                    = line.match(QString::fromUtf8(simulator.readLine()));
                if (match.hasMatch())
                    addresses.append(match.captured(2));
            }
            return addresses.size() == 2;
        }(),
        timeoutMs);

    QNetworkAccessManager manager;
    const HttpExchange self = HttpExchange::run(
        manager, "GET", QUrl("http://" + addresses.at(0) + "/x-nmos/node/v1.3/self"));
    QCOMPARE(self.status, 200);
    QCOMPARE(self.json().object().value("label").toString(), QStringLiteral("booth-1"));
    const QString errors = schemaErrors(self.body, is04Schema("node.json"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    const HttpExchange receivers = HttpExchange::run(
        manager, "GET", QUrl("http://" + addresses.at(0) + "/x-nmos/node/v1.3/receivers/"));
    QCOMPARE(receivers.json().array().size(), 2);
    QCOMPARE(HttpExchange::run(manager, "GET",
                               QUrl("http://" + addresses.at(1) + "/x-nmos/node/v1.3/self"))
                 .status,
             404);

    // Both services must have been seen before the stop, or their removal could not be counted.
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, timeoutMs);
    simulator.terminate();
    QVERIFY(simulator.waitForFinished(timeoutMs));
    QCOMPARE(simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(simulator.exitCode(), 0);
    // It said goodbye (RFC 6762 section 10.1) rather than leaving the records to expire.
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 2, timeoutMs);
}

void tst_NmosNodeSim::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");

    QTest::newRow("help") << QStringList {"--help"} << 0 << "--fault";
    QTest::newRow("error_option") << QStringList {"--nodes", "0"} << 2 << "--nodes takes a number";
    QTest::newRow("error_busy_port")
        << QStringList {"--port", QString::number(busy.serverPort()), "--no-announce"} << 1
        << "Cannot listen";
}

void tst_NmosNodeSim::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    QProcess simulator;
    simulator.start(QStringLiteral(NMOS_NODE_SIM), arguments);
    QVERIFY(simulator.waitForFinished(timeoutMs));
    QCOMPARE(simulator.exitCode(), exitCode);
    // Both channels are joined because the rows do not say which one carries the text.
    const QString printed
        = QString::fromUtf8(simulator.readAllStandardOutput() + simulator.readAllStandardError());
    QVERIFY2(printed.contains(output), qPrintable(printed));
}

QTEST_MAIN(tst_NmosNodeSim)
#include "tst_nmosnodesim.moc"
