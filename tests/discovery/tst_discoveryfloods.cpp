#include "discovery/browserwindow.h"
#include "discovery/nmosmdnsbrowser.h"

#include "discovery/selffetch.h"
#include "discovery/servicemodel.h"
#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/resolver.h"
#include "support/fakenode.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <functional>
#include <limits>
#include <memory>

namespace {
constexpr int floodTimeoutMs = 120000;
// Bounds the floods must stay within, whatever their size.
constexpr int descriptorBound = 256;
#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer holds freed memory back by design: RSS says nothing then.
constexpr qint64 rssBoundKb = std::numeric_limits<qint64>::max();
#else
constexpr qint64 rssBoundKb = 200 * 1024;
#endif
// Printed, and only asserted generously: the goal of 100 ms is the benchmark's to show.
constexpr qint64 stallBoundMs = 2000;

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

qint64 rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Samples, every few milliseconds of the GUI thread, the largest gap between its turns and
// the largest values of the counts a flood could make grow.
class Watch : public QObject
{
public:
    explicit Watch(std::function<int()> resolvers, std::function<int()> browsers)
        : resolvers(std::move(resolvers)), browsers(std::move(browsers))
    {
        connect(&timer, &QTimer::timeout, this, &Watch::sample);
        clock.start();
        timer.start(5);
    }

    void sample()
    {
        const qint64 now = clock.elapsed();
        largestGapMs = qMax(largestGapMs, now - last);
        last = now;
        maxResolvers = qMax(maxResolvers, resolvers());
        maxBrowsers = qMax(maxBrowsers, browsers());
        maxDescriptors = qMax(maxDescriptors, openDescriptors());
        maxRssKb = qMax(maxRssKb, rssKb());
    }

    std::function<int()> resolvers;
    std::function<int()> browsers;
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 largestGapMs = 0;
    int maxResolvers = 0;
    int maxBrowsers = 0;
    int maxDescriptors = 0;
    qint64 maxRssKb = 0;
};
} // namespace

// Hostile floods of multicast DNS from a python sender in the test's private network
// namespace, against node discovery and the browser window on the application's server.
// Each row prints what it measured.
class tst_DiscoveryFloods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flood_data();
    void flood();
};

void tst_DiscoveryFloods::initTestCase()
{
    // Thousands of lines per row otherwise: every failed fetch and unsent IPv6 query.
    QLoggingCategory::setFilterRules(QStringLiteral("patchdeck.*.debug=false\n"
                                                    "patchdeck.discovery.info=false\n"
                                                    "patchdeck.discovery.warning=false"));
}

void tst_DiscoveryFloods::flood_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("target"); // node discovery, or the browser window (Any mode)
    QTest::addColumn<int>("resolverBound");
    QTest::addColumn<int>("browserBound");
    QTest::addColumn<int>("settledResolvers"); // at most, after the flood; -1: not checked

    const int serviceBound = QMdnsEngine::Cache::DefaultMaximumSize / 3;
    // Resolvers go with the flood's goodbyes; the few goodbyes a loaded machine drops from a
    // full receive buffer leave theirs until the records expire.
    const int leftovers = 100;
    QTest::newRow("distinct_services")
        << "services" << 5000 << 1000 << "discovery" << serviceBound << 1 << leftovers;
    QTest::newRow("window_distinct_services")
        << "services" << 5000 << 1000 << "window" << 0 << 1 << 0;
    QTest::newRow("txt_churn_one_service") << "churn" << 3000 << 1000 << "discovery" << 2 << 1 << 2;
    QTest::newRow("any_mode_many_types") << "types" << 2000 << 1000 << "window_any" << 0
                                         << QMdnsEngine::Browser::MaximumTypes + 1 << 0;
    QTest::newRow("distinct_addresses")
        << "addresses" << 600 << 1000 << "discovery" << serviceBound << 1 << -1;
}

void tst_DiscoveryFloods::flood()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(int, rate);
    QFETCH(QString, target);
    QFETCH(int, resolverBound);
    QFETCH(int, browserBound);
    QFETCH(int, settledResolvers);

    FakeNode genuine;
    genuine.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"genuine"})");
    std::unique_ptr<NMOSMdnsBrowser> discovery;
    std::unique_ptr<BrowserWindow> window;
    QObject *watched = nullptr;
    ServiceModel *model = nullptr;
    if (target.startsWith("window")) {
        window = std::make_unique<BrowserWindow>();
        window->findChild<QCheckBox *>()->setChecked(target == "window_any");
        window->findChild<QPushButton *>()->click();
        window->show();
        const auto *proxy
            = qobject_cast<QSortFilterProxyModel *>(window->findChild<QListView *>()->model());
        model = qobject_cast<ServiceModel *>(proxy->sourceModel());
        QVERIFY(model);
        watched = model;
    } else {
        discovery = std::make_unique<NMOSMdnsBrowser>();
        discovery->start();
        watched = discovery.get();
    }
    std::unique_ptr<QSignalSpy> ready;
    if (discovery)
        ready = std::make_unique<QSignalSpy>(discovery.get(), &NMOSMdnsBrowser::nodeSelfReady);
    Watch watch([watched] { return watched->findChildren<QMdnsEngine::Resolver *>().size(); },
                [watched] { return watched->findChildren<QMdnsEngine::Browser *>().size(); });

    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sender.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/discovery/mdns_flood.py"), kind,
                  QString::number(count), QString::number(rate), QStringLiteral("9"),
                  QString::number(genuine.port())});
    QVERIFY(sender.waitForStarted());
    // A genuine node announcing itself from another address during the flood is still found.
    const QString genuineName = QStringLiteral("genuine");
    QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QProcess::NotRunning, floodTimeoutMs);
    QCOMPARE(sender.exitCode(), 0);
    const auto genuineFound = [&] {
        for (const QList<QVariant> &signal : qAsConst(*ready)) {
            if (signal.at(0).toString() == genuineName)
                return true;
        }
        return false;
    };
    if (ready)
        QTRY_VERIFY_WITH_TIMEOUT(genuineFound(), floodTimeoutMs);
    if (target == "window")
        QTRY_VERIFY_WITH_TIMEOUT(model->findService("genuine", "_nmos-node._tcp.local.") >= 0,
                                 floodTimeoutMs);
    if (target == "window_any")
        QTRY_VERIFY(model->rowCount() > 0);
    // What the flood left goes with its goodbyes.
    if (settledResolvers >= 0)
        QTRY_VERIFY_WITH_TIMEOUT(watch.resolvers() <= settledResolvers, floodTimeoutMs);
    watch.sample();

    qInfo("%s: largest stall %lld ms, resolvers %d, browsers %d, descriptors %d, RSS %lld MB",
          QTest::currentDataTag(), watch.largestGapMs, watch.maxResolvers, watch.maxBrowsers,
          watch.maxDescriptors, watch.maxRssKb / 1024);
    QVERIFY(watch.maxResolvers <= resolverBound);
    QVERIFY(watch.maxBrowsers <= browserBound);
    QVERIFY(watch.maxDescriptors < descriptorBound);
    QVERIFY(watch.maxRssKb < rssBoundKb);
    QVERIFY(watch.largestGapMs < stallBoundMs);
    if (discovery)
        QVERIFY(watched->findChildren<SelfFetch *>().size() <= NMOSMdnsBrowser::MaximumOpenFetches);
}

QTEST_MAIN(tst_DiscoveryFloods)
#include "tst_discoveryfloods.moc"
