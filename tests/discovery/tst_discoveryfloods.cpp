#include "discovery/browserwindow.h"
#include "discovery/nmosmdnsbrowser.h"

#include "app/mainwindow.h"

#include "discovery/servicemodel.h"
#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/resolver.h"
#include "nmos/nmosreply.h"
#include "support/fakenode.h"
#include "support/mainwindowaccess.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSet>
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
// The event loop goes on turning while the flood arrives: a zero-interval timer fires at
// least this often. A window frozen for the flood's length would see a handful.
constexpr int minimumTurns = 100;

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

// Samples, every few milliseconds of the GUI thread, the largest values of the counts a
// flood could make grow, and the largest gap between its turns (printed, not asserted: the
// benchmark's to judge). Counts the turns of the event loop while turnsCounted is set.
class Watch : public QObject
{
public:
    Watch(std::function<int()> resolvers, std::function<int()> browsers,
          std::function<int()> services)
        : resolvers(std::move(resolvers)), browsers(std::move(browsers)),
          services(std::move(services))
    {
        connect(&timer, &QTimer::timeout, this, &Watch::sample);
        connect(&turnTimer, &QTimer::timeout, this, [this] { turns += turnsCounted ? 1 : 0; });
        clock.start();
        timer.start(5);
        turnTimer.start(0);
    }

    void sample()
    {
        const qint64 now = clock.elapsed();
        largestGapMs = qMax(largestGapMs, now - last);
        last = now;
        maxResolvers = qMax(maxResolvers, resolvers());
        maxBrowsers = qMax(maxBrowsers, browsers());
        maxServices = qMax(maxServices, services());
        maxDescriptors = qMax(maxDescriptors, openDescriptors());
        maxRssKb = qMax(maxRssKb, rssKb());
    }

    std::function<int()> resolvers;
    std::function<int()> browsers;
    std::function<int()> services;
    QTimer timer;
    QTimer turnTimer;
    QElapsedTimer clock;
    bool turnsCounted = false;
    int turns = 0;
    qint64 last = 0;
    qint64 largestGapMs = 0;
    int maxResolvers = 0;
    int maxBrowsers = 0;
    int maxServices = 0;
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
    // node discovery, the main window's, or the browser window (Any mode)
    QTest::addColumn<QString>("target");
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
        << "addresses" << 1500 << 1000 << "discovery" << serviceBound << 1 << -1;
    QTest::newRow("main_window_distinct_addresses")
        << "addresses" << 1500 << 1000 << "main" << serviceBound << 1 << -1;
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
    const int serviceBound = QMdnsEngine::Cache::DefaultMaximumSize / 3;

    FakeNode genuine;
    genuine.respondJson("GET", "/x-nmos/node/v1.3/self", R"({"id":"genuine"})");
    genuine.serveNodeLists(QJsonDocument::fromJson(R"({
        "flows": [{"id": "f0000000-0000-4000-8000-000000000001",
                   "format": "urn:x-nmos:format:video"}],
        "senders": [{"id": "5e000000-0000-4000-8000-000000000001", "label": "Cam1",
                     "flow_id": "f0000000-0000-4000-8000-000000000001",
                     "manifest_href": "http://127.0.0.1:1/sdp"}],
        "receivers": [], "devices": []
    })"));
    std::unique_ptr<NMOSMdnsBrowser> ownDiscovery;
    NMOSMdnsBrowser *discovery = nullptr;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<BrowserWindow> window;
    QObject *watched = nullptr;
    ServiceModel *model = nullptr;
    if (target == "main") {
        mainWindow = std::make_unique<MainWindow>();
        // The window starts discovery once the event loop runs.
        QTRY_VERIFY((discovery = mainWindow->findChild<NMOSMdnsBrowser *>()));
        watched = discovery;
    } else if (target.startsWith("window")) {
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
        ownDiscovery = std::make_unique<NMOSMdnsBrowser>();
        discovery = ownDiscovery.get();
        discovery->start();
        watched = discovery;
    }
    // The services discovery holds: announced and not yet removed.
    QSet<QString> held;
    // When the genuine node was found: how long after the flood began, and how many of the
    // flood's fetches had failed by then.
    qint64 genuineAfterMs = -1;
    int failedBeforeGenuine = -1;
    int failed = 0;
    QElapsedTimer sinceStart;
    const auto genuineFound = [&] {
        if (genuineAfterMs < 0) {
            genuineAfterMs = sinceStart.elapsed();
            failedBeforeGenuine = failed;
        }
    };
    if (discovery) {
        connect(discovery, &NMOSMdnsBrowser::nodeDiscovered, this,
                [&](const QString &name) { held.insert(name); });
        connect(discovery, &NMOSMdnsBrowser::nodeRemoved, this,
                [&](const QString &name) { held.remove(name); });
        connect(discovery, &NMOSMdnsBrowser::nodeError, this, [&] { ++failed; });
    }
    if (mainWindow) {
        // Found once its sender is listed in the window.
        QComboBox *senders = MainWindowAccess(*mainWindow).txCombo();
        const QString entry = QStringLiteral("genuine (%1-Cam1)").arg(genuine.address());
        connect(senders->model(), &QAbstractItemModel::rowsInserted, this, [&, senders, entry] {
            if (senders->findText(entry) >= 0)
                genuineFound();
        });
    } else if (discovery) {
        connect(discovery, &NMOSMdnsBrowser::nodeSelfReady, this, [&](const QString &name) {
            if (name == QLatin1String("genuine"))
                genuineFound();
        });
    }
    Watch watch([watched] { return watched->findChildren<QMdnsEngine::Resolver *>().size(); },
                [watched] { return watched->findChildren<QMdnsEngine::Browser *>().size(); },
                [&] { return model ? model->rowCount() : held.size(); });

    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sender.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/discovery/mdns_flood.py"), kind,
                  QString::number(count), QString::number(rate), QStringLiteral("9"),
                  QString::number(genuine.port())});
    QVERIFY(sender.waitForStarted());
    sinceStart.start();
    watch.turnsCounted = true;
    QTRY_VERIFY_WITH_TIMEOUT(sender.state() == QProcess::NotRunning, floodTimeoutMs);
    watch.turnsCounted = false;
    QCOMPARE(sender.exitCode(), 0);
    // A genuine node announcing itself from another address during the flood is still found.
    if (discovery)
        QTRY_VERIFY_WITH_TIMEOUT(genuineAfterMs >= 0, floodTimeoutMs);
    if (target == "window")
        QTRY_VERIFY_WITH_TIMEOUT(model->findService("genuine", "_nmos-node._tcp.local.") >= 0,
                                 floodTimeoutMs);
    if (target == "window_any")
        QTRY_VERIFY(model->rowCount() > 0);
    // What the flood left goes with its goodbyes.
    if (settledResolvers >= 0)
        QTRY_VERIFY_WITH_TIMEOUT(watch.resolvers() <= settledResolvers, floodTimeoutMs);
    watch.sample();

    qInfo("%s: largest stall %lld ms, %d event-loop turns, resolvers %d, browsers %d, "
          "services %d, descriptors %d, RSS %lld MB",
          QTest::currentDataTag(), watch.largestGapMs, watch.turns, watch.maxResolvers,
          watch.maxBrowsers, watch.maxServices, watch.maxDescriptors, watch.maxRssKb / 1024);
    if (kind == "addresses")
        qInfo("%s: the genuine node was %s %lld ms after the flood began, behind %d failed "
              "fetches of the flood's %d",
              QTest::currentDataTag(), mainWindow ? "listed" : "fetched", genuineAfterMs,
              failedBeforeGenuine, count);
    QVERIFY(watch.turns >= minimumTurns);
    QVERIFY(watch.maxResolvers <= resolverBound);
    QVERIFY(watch.maxBrowsers <= browserBound);
    QVERIFY(watch.maxServices <= serviceBound);
    QVERIFY(watch.maxDescriptors < descriptorBound);
    QVERIFY(watch.maxRssKb < rssBoundKb);
    if (discovery)
        QVERIFY(watched->findChildren<NmosReply *>().size() <= NMOSMdnsBrowser::MaximumOpenFetches);
    // The dead addresses wait behind the genuine node, not the other way round: it was
    // found before even a tenth of them had been given up.
    if (kind == "addresses")
        QVERIFY2(failedBeforeGenuine < count / 10,
                 qPrintable(QString::number(failedBeforeGenuine)));
}

QTEST_MAIN(tst_DiscoveryFloods)
#include "tst_discoveryfloods.moc"
