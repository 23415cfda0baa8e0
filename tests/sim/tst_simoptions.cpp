/*
 * Feeds argument lists to SimOptions::parse() and compares the outcome, the option fields and the
 * node configurations built from them. A helper supplies the program name, and nodeConfigs() then
 * spreads the parsed values over the nodes, numbering labels and ports. Each test makes its own
 * options and message, so the tests do not depend on one another. The refusals run from a table,
 * one row per bad command line, and also check that a refused command line changes nothing.
 */
#include "simoptions.h"

#include <QtTest>

// Lets FaultMode be stored in a QVariant. The macro specialises a Qt template, so it has to stay
// at global scope.
Q_DECLARE_METATYPE(FaultMode)

// The command line: what each option does to the nodes, and the refusals.
class tst_SimOptions : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void everyOption();
    void faultsPerNode();
    void delaysPerNode();
    // Qt Test pairs this with refusals() by the _data suffix, so the two have to be renamed
    // together.
    void refusals_data();
    void refusals();
    void help();
};

namespace {

// Puts a program name in front, in the place of argv[0], so that the tests list just the real
// arguments.
SimOptions::Outcome parse(const QStringList &arguments, SimOptions *options, QString *message)
{
    return SimOptions::parse(QStringList {QStringLiteral("nmos-node-sim")} + arguments, options,
                             message);
}

} // namespace

void tst_SimOptions::defaults()
{
    SimOptions options;
    QString message;
    // No arguments at all is a valid command line: it runs one node.
    QCOMPARE(parse({}, &options, &message), SimOptions::Outcome::Run);
    const QList<NodeConfig> nodes = options.nodeConfigs();
    QCOMPARE(nodes.size(), 1);
    QCOMPARE(nodes.first().label, QStringLiteral("sim-node-1"));
    QCOMPARE(nodes.first().listenAddress, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(nodes.first().port, quint16(8080));
    QCOMPARE(nodes.first().endpoints.videoSenders, 1);
    QCOMPARE(nodes.first().endpoints.dataReceivers, 1);
    QCOMPARE(nodes.first().fault, FaultMode::None);
    // everyOption() checks the opposite of both flags.
    QVERIFY(nodes.first().nodeApi && !nodes.first().groupHints);
    QCOMPARE(nodes.first().connection.version, QStringLiteral("v1.1"));
    QVERIFY(nodes.first().connection.bulk);
    QVERIFY(!nodes.first().connection.slashRedirects);
    QVERIFY(options.announce);
    QCOMPARE(options.priority, 100);
}

void tst_SimOptions::everyOption()
{
    SimOptions options;
    QString message;
    // Apart from the fault, everything checked in defaults() gets another value here, so an option
    // that is accepted but ignored fails a comparison below.
    QCOMPARE(parse({"--nodes",
                    "3",
                    "--video-senders",
                    "2",
                    "--audio-senders",
                    "0",
                    "--data-senders",
                    "4",
                    "--video-receivers",
                    "0",
                    "--audio-receivers",
                    "5",
                    "--data-receivers",
                    "6",
                    "--listen",
                    "any",
                    "--port",
                    "9000",
                    "--name",
                    "studio",
                    "--delay",
                    "250",
                    "--priority",
                    "7",
                    "--host-names",
                    "--fixed-counters",
                    "--announce-over",
                    "10",
                    "--request-log",
                    "requests.log",
                    "--control",
                    "0",
                    "--group-hints",
                    "--registry",
                    "0",
                    "--registry-nodes-without-node-api",
                    "--is05-version",
                    "v1.0",
                    "--no-bulk",
                    "--redirect-slashless",
                    "--node-api",
                    "v1.2, v1.1",
                    "--connection-port",
                    "9100",
                    "--no-device-arrays",
                    "--no-connection-control",
                    "--no-announce"},
                   &options, &message),
             SimOptions::Outcome::Run);
    const QList<NodeConfig> nodes = options.nodeConfigs();
    QCOMPARE(nodes.size(), 3);
    // Labels are the name, a hyphen and a number counted from 1, so index 2 is studio-3.
    QCOMPARE(nodes.at(2).label, QStringLiteral("studio-3"));
    QCOMPARE(nodes.at(0).port, quint16(9000));
    // Each node listens one port above the one before: 9000 + 2 for index 2.
    QCOMPARE(nodes.at(2).port, quint16(9002));
    QCOMPARE(nodes.at(1).listenAddress, QHostAddress(QHostAddress::Any));
    QCOMPARE(nodes.at(1).endpoints.videoSenders, 2);
    QCOMPARE(nodes.at(1).endpoints.audioSenders, 0);
    QCOMPARE(nodes.at(1).endpoints.dataSenders, 4);
    QCOMPARE(nodes.at(1).endpoints.videoReceivers, 0);
    QCOMPARE(nodes.at(1).endpoints.audioReceivers, 5);
    QCOMPARE(nodes.at(1).endpoints.dataReceivers, 6);
    QCOMPARE(nodes.at(1).delayMs, 250);
    QCOMPARE(nodes.at(2).connection.version, QStringLiteral("v1.0"));
    QVERIFY(!nodes.at(2).connection.bulk);
    QVERIFY(nodes.at(2).connection.slashRedirects);
    // The list was given as "v1.2, v1.1": the space is dropped and the versions come out in
    // ascending order.
    QCOMPARE(nodes.at(2).shape.nodeApiVersions, QStringList({"v1.1", "v1.2"}));
    QCOMPARE(nodes.at(0).shape.connectionPort, 9100);
    // The connection port steps with the node as the main port does: 9100 + 2.
    QCOMPARE(nodes.at(2).shape.connectionPort, 9102);
    QVERIFY(!nodes.at(2).shape.deviceArrays);
    QVERIFY(!nodes.at(2).shape.connectionControl);
    QCOMPARE(options.priority, 7);
    QVERIFY(options.hostNames);
    // The flag is inverted: --fixed-counters turns countChanges off.
    QVERIFY(!options.countChanges);
    // The option is given in seconds and kept in milliseconds.
    QCOMPARE(options.announceOverMs, 10000);
    QCOMPARE(options.requestLog, QStringLiteral("requests.log"));
    // Port 0 is a valid value here, while refusals_data() has -1 refused.
    QCOMPARE(options.controlPort, 0);
    QVERIFY(!options.announce);
    QVERIFY(nodes.at(1).groupHints);
    QVERIFY(!nodes.at(1).nodeApi);
    // A node added while running follows the last one.
    QCOMPARE(options.nodeConfig(4).label, QStringLiteral("studio-4"));
    // nodeConfig() counts from 1, and it accepts a number beyond the three parsed nodes: 9000 + 4
    // - 1.
    QCOMPARE(options.nodeConfig(4).port, quint16(9003));

    // The same object is parsed into again. The shape values checked below are back at their
    // defaults, so nothing of them is left over from the long command line above.
    QCOMPARE(parse({"--nodes", "2", "--port", "0"}, &options, &message), SimOptions::Outcome::Run);
    // Port 0 is not stepped: the second node gets 0 too, not 1, since 0 leaves the choice of a
    // free port to the system.
    QCOMPARE(options.nodeConfigs().at(1).port, quint16(0));
    QCOMPARE(options.nodeConfigs().at(1).shape.nodeApiVersions, QStringList {"v1.3"});
    // With no --connection-port the value is -1, and it is not stepped either.
    QCOMPARE(options.nodeConfigs().at(1).shape.connectionPort, -1);
    QVERIFY(options.nodeConfigs().at(1).shape.deviceArrays);
    QVERIFY(options.nodeConfigs().at(1).shape.connectionControl);
}

void tst_SimOptions::faultsPerNode()
{
    SimOptions options;
    QString message;
    // A bare mode goes to every node, and number:mode replaces it for that one node. Only node 1
    // has no entry of its own, so only it keeps trickle.
    QCOMPARE(parse({"--nodes", "4", "--fault", "trickle", "--fault", "2:404", "--fault", "3:never",
                    "--fault", "4:not-json"},
                   &options, &message),
             SimOptions::Outcome::Run);
    const QList<NodeConfig> nodes = options.nodeConfigs();
    QCOMPARE(nodes.at(0).fault, FaultMode::Trickle);
    QCOMPARE(nodes.at(1).fault, FaultMode::NotFound);
    QCOMPARE(nodes.at(2).fault, FaultMode::NeverAnswer);
    QCOMPARE(nodes.at(3).fault, FaultMode::NotJson);

    // A number without a colon is a mode, not a node: 500 is the server error, here on the only
    // node.
    QCOMPARE(parse({"--fault", "500"}, &options, &message), SimOptions::Outcome::Run);
    QCOMPARE(options.nodeConfigs().first().fault, FaultMode::ServerError);
}

// One slow node among quick ones.
void tst_SimOptions::delaysPerNode()
{
    SimOptions options;
    QString message;
    // Delays take the same two forms as faults: 5 for all, then 2000 for node 2 alone.
    QCOMPARE(parse({"--nodes", "3", "--delay", "5", "--delay", "2:2000"}, &options, &message),
             SimOptions::Outcome::Run);
    const QList<NodeConfig> nodes = options.nodeConfigs();
    QCOMPARE(nodes.at(0).delayMs, 5);
    QCOMPARE(nodes.at(1).delayMs, 2000);
    QCOMPARE(nodes.at(2).delayMs, 5);
}

// Each row holds a command line that must be refused and a piece of text that the message must
// contain.
void tst_SimOptions::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mentions");

    QTest::newRow("error_unknown_option") << QStringList {"--colour"} << "colour";
    QTest::newRow("error_positional") << QStringList {"extra"} << "extra";
    QTest::newRow("error_nodes_zero") << QStringList {"--nodes", "0"} << "--nodes";
    QTest::newRow("error_nodes_text") << QStringList {"--nodes", "many"} << "--nodes";
    QTest::newRow("error_negative_count")
        << QStringList {"--audio-senders", "-1"} << "--audio-senders";
    // One past the highest 16-bit port.
    QTest::newRow("error_port_range") << QStringList {"--port", "65536"} << "--port";
    // 65534 is a valid port by itself, but three nodes would need 65534, 65535 and 65536.
    QTest::newRow("error_ports_overflow")
        << QStringList {"--nodes", "3", "--port", "65534"} << "--port";
    QTest::newRow("error_control_port") << QStringList {"--control", "-1"} << "--control";
    // A host name is refused, although the word "any" is taken in everyOption().
    QTest::newRow("error_listen") << QStringList {"--listen", "localhost"} << "--listen";
    QTest::newRow("error_delay") << QStringList {"--delay", "-5"} << "--delay";
    QTest::newRow("error_delay_node")
        << QStringList {"--nodes", "2", "--delay", "3:100"} << "no node 3";
    // The message lists the modes in this order, so a new or moved mode changes this text as well.
    QTest::newRow("error_fault_mode")
        << QStringList {"--fault", "slow"} << "404, 500, never, trickle, not-json";
    QTest::newRow("error_fault_node")
        << QStringList {"--nodes", "2", "--fault", "3:404"} << "no node 3";
    // A node that is not a number is reported in the same words as one out of range.
    QTest::newRow("error_fault_node_text") << QStringList {"--fault", "x:404"} << "no node x";
    QTest::newRow("error_empty_name") << QStringList {"--name", ""} << "--name";
    // With the "-1" of the first node, 62 characters become a label of 64, one more than a DNS
    // label can hold.
    QTest::newRow("error_long_name")
        << QStringList {"--name", QString(62, QLatin1Char('n'))} << "--name";
    QTest::newRow("error_missing_value") << QStringList {"--port"} << "port";
    QTest::newRow("error_is05_version")
        << QStringList {"--is05-version", "v1.2"} << "--is05-version takes v1.0 or v1.1";
    // One bad version refuses the whole list, even after a good one.
    QTest::newRow("error_node_api_version")
        << QStringList {"--node-api", "v1.2,v2.0"} << "--node-api takes versions of";
    // A lone comma leaves no version at all, which has a message of its own.
    QTest::newRow("error_node_api_empty") << QStringList {"--node-api", ","} << "--node-api needs";
    QTest::newRow("error_connection_port")
        << QStringList {"--connection-port", "70000"} << "--connection-port takes";
    // The same overflow as for --port: the third node would need 65536.
    QTest::newRow("error_connection_ports_overflow")
        << QStringList {"--nodes", "3", "--connection-port", "65534"} << "leaves no room";
}

void tst_SimOptions::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mentions);

    SimOptions options;
    // A marker that no row asks for. It must still be there after the refusal, which shows that
    // parse() does not write a half-read command line into the caller's options.
    options.nodes = 42;
    QString message;
    QCOMPARE(parse(arguments, &options, &message), SimOptions::Outcome::Error);
    // Only a part of the message is compared, so its wording can change around that part.
    QVERIFY2(message.contains(mentions), qPrintable(message));
    QCOMPARE(options.nodes, 42);
}

void tst_SimOptions::help()
{
    SimOptions options;
    QString message;
    QCOMPARE(parse({"--help"}, &options, &message), SimOptions::Outcome::ShowHelp);
    // A sample of the options, not the full list. The option itself is the failure message, so a
    // failure names the one left out of the help.
    for (const char *option :
         {"--nodes", "--video-senders", "--audio-receivers", "--listen", "--port", "--name",
          "--delay", "--fault", "--no-announce", "--host-names", "--request-log"})
        QVERIFY2(message.contains(QLatin1String(option)), option);
}

// The class with Q_OBJECT is declared in this .cpp file, so the moc output has to be included
// after it.
QTEST_MAIN(tst_SimOptions)
#include "tst_simoptions.moc"
