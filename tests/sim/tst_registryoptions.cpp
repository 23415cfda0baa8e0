/*
 * Checks how the registry's command line options turn into a RegistryOptions. Both tests go the
 * same way: addRegistryOptions() declares the options, the parser splits the arguments, and
 * readRegistryOptions() checks the values and fills the struct. The first pair of functions covers
 * values, defaults and refusals, the second the two switches for misbehaviour.
 */
#include "registryoptions.h"

#include <QCommandLineParser>
#include <QtTest>

// The registry's options as the simulator's command line reads them.
class tst_RegistryOptions : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void hostile_data();
    void hostile();
};

void tst_RegistryOptions::read_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("pageLimit");
    QTest::addColumn<int>("stopAfter");

    // The defaults: without --registry the registry is off, a page holds 100, and -1 stands for no
    // stop time.
    QTest::newRow("off") << QStringList {} << true << false << 0 << 0 << 100 << -1;
    QTest::newRow("every_option") << QStringList {"--registry",
                                                  "8870",
                                                  "--registry-pri",
                                                  "5",
                                                  "--registry-page-limit",
                                                  "7",
                                                  "--registry-stop-after",
                                                  "30"}
                                  << true << true << 8870 << 5 << 7 << 30;
    // Port 0 still enables the registry, so it must not be read as "off". Likewise a stop time of
    // 0 is a real value, distinct from the default of -1.
    QTest::newRow("free_port_silent")
        << QStringList {"--registry", "0", "--registry-stop-after", "0"} << true << true << 0 << 0
        << 100 << 0;
    // In the refused rows the values after the two flags are only fillers, as read() returns
    // before it compares them.
    QTest::newRow("error_port") << QStringList {"--registry", "70000"} << false << false << 0 << 0
                                << 0 << 0;
    QTest::newRow("error_page_limit")
        << QStringList {"--registry", "0", "--registry-page-limit", "0"} << false << false << 0 << 0
        << 0 << 0;
    QTest::newRow("error_pri_text") << QStringList {"--registry", "0", "--registry-pri", "high"}
                                    << false << false << 0 << 0 << 0 << 0;
}

void tst_RegistryOptions::read()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    QCommandLineParser parser;
    addRegistryOptions(&parser);
    // Unlike process(), parse() does not end the program on an error but returns false. It takes
    // the first entry as the program name and skips it. Even the bad values pass here, since the
    // parser knows them only as text.
    QVERIFY(parser.parse(QStringList {"nmos-node-sim"} + arguments));
    RegistryOptions options;
    QString message;
    QCOMPARE(readRegistryOptions(parser, &options, &message), accepted);
    // The message is set exactly when the options are refused.
    QCOMPARE(message.isEmpty(), accepted);
    if (!accepted)
        return;
    QTEST(options.enabled, "enabled");
    // QTEST needs the same type as the column, hence the cast to int.
    QTEST(int(options.port), "port");
    QTEST(options.priority, "priority");
    QTEST(options.pageLimit, "pageLimit");
    QTEST(options.stopAfterSeconds, "stopAfter");
}

void tst_RegistryOptions::hostile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("grainStorm");
    QTest::addColumn<bool>("endlessPages");
    // With neither switch given both must be off, so a plain registry behaves.
    QTest::newRow("well_behaved") << QStringList {"--registry", "0"} << false << false;
    QTest::newRow("grain_storm") << QStringList {"--registry", "0", "--registry-grain-storm"}
                                 << true << false;
    QTest::newRow("endless_pages")
        << QStringList {"--registry", "0", "--registry-endless-pages"} << false << true;
}

void tst_RegistryOptions::hostile()
{
    QFETCH(QStringList, arguments);
    QCommandLineParser parser;
    addRegistryOptions(&parser);
    QVERIFY(parser.parse(QStringList {"nmos-node-sim"} + arguments));
    RegistryOptions options;
    QString message;
    QVERIFY(readRegistryOptions(parser, &options, &message));
    QTEST(options.grainStorm, "grainStorm");
    QTEST(options.endlessPages, "endlessPages");
}

QTEST_GUILESS_MAIN(tst_RegistryOptions)
#include "tst_registryoptions.moc"
