/*
 * Checks that a Server whose multicast sends fail logs this once instead of once per message, and
 * logs once more when sending works again. It uses real sockets and changes IPv6 routes with the
 * ip command, so initTestCase() skips everything outside the private network namespace and fails
 * if an interface besides loopback exists. It also turns on the debug category, without which
 * there would be no messages to count.
 */
#include "mdns/server.h"

#include "mdns/dns.h"
#include "support/logcapture.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QtTest>

#include <algorithm>

using namespace QMdnsEngine;

namespace {
// Changes routes of the test's own namespace, which has loopback only.
bool route(const QStringList &arguments)
{
    // The call waits for ip to finish and gives its exit code, so the route has changed before the
    // next send.
    return QProcess::execute(QStringLiteral("ip"), QStringList {"-6", "route"} + arguments) == 0;
}

Message query()
{
    Message message;
    message.addQuery(Query("studio-a.local.", A));
    return message;
}

int logged(const LogCapture &log, const QString &start)
{
    const QStringList messages = log.messages(QtDebugMsg);
    return int(std::count_if(messages.begin(), messages.end(), [&](const QString &text) {
        // Only messages naming the IPv6 group count, so whatever is logged about another address
        // does not disturb the numbers.
        return text.startsWith(start) && text.contains(QLatin1String("ff02::fb"));
    }));
}
} // namespace

// The mDNS server on the sockets of the test's private network namespace.
class tst_Server : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendFailureIsLoggedOncePerInterface();
};

void tst_Server::initTestCase()
{
    if (!qEnvironmentVariableIsSet("PATCHDECK_IN_NETNS"))
        QSKIP("changes routes: runs only inside tests/run-in-netns.sh");
    const auto interfaces = QNetworkInterface::allInterfaces();
    QVERIFY2(interfaces.size() == 1
                 && interfaces.first().flags().testFlag(QNetworkInterface::IsLoopBack),
             "the namespace has interfaces besides loopback");
    QLoggingCategory::setFilterRules(QStringLiteral("patchdeck.mdns.debug=true"));
}

void tst_Server::sendFailureIsLoggedOncePerInterface()
{
#ifndef Q_OS_LINUX
    QSKIP("changes the namespace's IPv6 routes with Linux's ip");
#endif
    // Loopback gets no IPv6 multicast route of its own: every send to ff02::fb fails.
    const QString cannot = QStringLiteral("Cannot send to");
    const QString works = QStringLiteral("Sending to ff02::fb on lo works again");
    LogCapture log;
    Server server;
    for (int i = 0; i < 5; ++i)
        server.sendMessageToAll(query());
    QCOMPARE(logged(log, cannot), 1);

    QVERIFY(route({"add", "multicast", "ff00::/8", "dev", "lo", "table", "local"}));
    server.sendMessageToAll(query());
    // The second send after the recovery shows that the good news is not repeated either.
    server.sendMessageToAll(query());
    QCOMPARE(logged(log, works), 1);
    QCOMPARE(logged(log, cannot), 1);

    // Taking the route away again starts a new failure after a recovery, so it is logged anew:
    // five more sends raise the count from 1 to 2.
    QVERIFY(route({"del", "multicast", "ff00::/8", "dev", "lo", "table", "local"}));
    for (int i = 0; i < 5; ++i)
        server.sendMessageToAll(query());
    QCOMPARE(logged(log, cannot), 2);
}

QTEST_MAIN(tst_Server)
#include "tst_server.moc"
