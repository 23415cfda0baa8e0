/*
 * Runs a RegistryReader on a thread of its own against a FakeRegistry and checks the node entries
 * and plant records that come back by signal. The tests fill the registry's lists, start the
 * reader through ReaderOnThread and then wait with the QTRY macros, whose turning of the event
 * loop is what delivers the reader's queued signals. Changes are sent as grains, pairs of an entry
 * before and after, and must go out only once the subscription's socket is open. The plant test
 * also feeds a PlantStore and the receiver table from the same reader.
 */
#include "app/registryreader.h"

#include "app/plantstore.h"
#include "app/receivertablemodel.h"
#include "support/fakeregistry.h"
#include "support/plantfixture.h"

#include <QJsonArray>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// The lists refer to each other through these ids: the sender and receiver name the device, the
// device names the node, and the sender names the flow.
const QString nodeId = QStringLiteral("0c7d0a7e-0000-4000-8000-000000000001");
const QString deviceId = QStringLiteral("0c7d0a7e-0000-4000-8000-000000000002");
const QString flowId = QStringLiteral("0c7d0a7e-0000-4000-8000-000000000003");
const QString senderId = QStringLiteral("0c7d0a7e-0000-4000-8000-000000000004");
const QString receiverId = QStringLiteral("0c7d0a7e-0000-4000-8000-000000000005");

// A sender entry has no format of its own; it names the flow, whose entry in listPlant says video.
// The label varies so that the same sender can be given before and after a change.
QJsonObject senderLabelled(const QString &label)
{
    return {{"id", senderId}, {"label", label}, {"device_id", deviceId}, {"flow_id", flowId}};
}

// Unlike the sender, a receiver entry carries its format itself.
QJsonObject receiverLabelled(const QString &label)
{
    return {{"id", receiverId},
            {"label", label},
            {"device_id", deviceId},
            {"format", "urn:x-nmos:format:video"}};
}

// One node with one video sender and one video receiver.
void listPlant(FakeRegistry &registry)
{
    const QJsonObject endpoint {{"host", "127.0.0.1"}, {"port", 1}, {"protocol", "http"}};
    registry.setList("/nodes",
                     {QJsonObject {{"id", nodeId},
                                   {"label", "Node"},
                                   {"api", QJsonObject {{"endpoints", QJsonArray {endpoint}}}}}});
    registry.setList("/devices", {QJsonObject {{"id", deviceId}, {"node_id", nodeId}}});
    registry.setList("/flows",
                     {QJsonObject {{"id", flowId}, {"format", "urn:x-nmos:format:video"}}});
    registry.setList("/senders", {senderLabelled("Cam")});
    registry.setList("/receivers", {receiverLabelled("Mon")});
}

// A reader on a thread of its own, as registry mode runs it; what it reads is kept here, in
// the order this thread heard it.
struct ReaderOnThread
{
    QThread thread;
    // Not owned through this pointer: the thread's finished signal deletes the reader, so the
    // pointer is stale once the destructor has run.
    RegistryReader *reader;
    // Stays in the creating thread and serves as the context of the nodesRead connection, so the
    // lambda runs there and the list needs no lock.
    QObject receiver;
    // Appended to and never replaced: last() is the newest state, and the entries before it are
    // the history that laterChangesComeLater walks.
    QList<DeviceLists::RegistryNode> read;

    explicit ReaderOnThread(const QUrl &url, bool holdSubscriptions = false)
        : reader(new RegistryReader(url))
    {
        // Set while the reader still belongs to this thread and has not started, so the call
        // cannot run beside the reader's own work.
        if (holdSubscriptions)
            reader->holdSubscriptionsUntilShown();
        reader->moveToThread(&thread);
        // The thread's event loop has ended when finished is emitted, but Qt still carries out
        // deferred deletions then, so the reader is destroyed in its own thread.
        QObject::connect(&thread, &QThread::finished, reader, &QObject::deleteLater);
        QObject::connect(reader, &RegistryReader::nodesRead, &receiver,
                         [this](const ReadRegistryNodes &nodes) {
                             for (const ReadRegistryNode &node : nodes)
                                 read.append(node.node);
                         });
        thread.start();
        // Queued so that start runs in the reader's thread; a direct call would run it in this
        // one. The event waits if the thread's loop is not up yet.
        QMetaObject::invokeMethod(reader, &RegistryReader::start, Qt::QueuedConnection);
    }

    ~ReaderOnThread()
    {
        // wait() returns only after the deferred deletion has run, so the reader is gone when this
        // destructor ends. stoppedWhileListing depends on that.
        thread.quit();
        thread.wait();
    }

    QStringList senderLabels() const
    {
        // One label for each entry of the history, empty where the node had no sender, so the
        // positions match those in the list.
        QStringList labels;
        for (const DeviceLists::RegistryNode &node : read)
            labels.append(node.senders.isEmpty() ? QString() : node.senders.first().label);
        return labels;
    }
};

} // namespace

class tst_RegistryReader : public QObject
{
    Q_OBJECT

private slots:
    void listsTheNodesEntries();
    void laterChangesComeLater();
    void relabelAndRemovalReachTheEntries();
    void stoppedWhileListing();
    void subscriptionsWaitUntilTheNodesAreShown();
    void plantFollowsGrains_data();
    void plantFollowsGrains();
};

void tst_RegistryReader::listsTheNodesEntries()
{
    FakeRegistry registry;
    listPlant(registry);
    ReaderOnThread run(registry.baseUrl());
    // An entry may arrive with only one of the two lists filled, so the wait goes on until the
    // newest one has both.
    QTRY_VERIFY(!run.read.isEmpty() && !run.read.last().senders.isEmpty()
                && !run.read.last().receivers.isEmpty());
    const DeviceLists::RegistryNode node = run.read.last();
    QCOMPARE(node.nodeId, nodeId);
    QCOMPARE(node.address, QStringLiteral("127.0.0.1:1"));
    QCOMPARE(node.senders.first().displayText, QStringLiteral("Node (127.0.0.1:1-Cam)"));
    QCOMPARE(node.receivers.first().displayText, QStringLiteral("Node (127.0.0.1:1-Mon)"));
}

// Each grain's node is read after the one before: a later label never gives way to an
// earlier one.
void tst_RegistryReader::laterChangesComeLater()
{
    FakeRegistry registry;
    listPlant(registry);
    ReaderOnThread run(registry.baseUrl());
    // The grains travel over this subscription, so it has to be open before the first is sent.
    QTRY_COMPARE(registry.openSockets("/senders"), 1);
    QTRY_VERIFY(run.senderLabels().contains(QStringLiteral("Cam")));
    const int count = 30;
    // Grain i turns label i - 1 into i; the last one turns "29" into "30".
    for (int i = 1; i <= count; ++i)
        registry.sendGrain(
            "/senders",
            {{senderLabelled(QString::number(i - 1)), senderLabelled(QString::number(i))}});
    QTRY_COMPARE(run.senderLabels().last(), QString::number(count));
    // Below the smallest label sent, so the first number found passes.
    int last = -1;
    for (const QString &label : run.senderLabels()) {
        bool isNumber = false;
        const int number = label.toInt(&isNumber);
        // "Cam" from the listing and the empty labels are no numbers and take no part in the
        // order.
        if (!isNumber)
            continue;
        // Gaps are allowed, repeats and steps back are not: 1 3 30 passes, 1 3 2 and 3 3 fail.
        QVERIFY2(number > last, qPrintable(run.senderLabels().join(QLatin1Char(' '))));
        last = number;
    }
}

void tst_RegistryReader::relabelAndRemovalReachTheEntries()
{
    FakeRegistry registry;
    listPlant(registry);
    ReaderOnThread run(registry.baseUrl());
    // The test sends a grain to both lists, so both subscriptions have to be open.
    QTRY_VERIFY(registry.openSockets("/senders") == 1 && registry.openSockets("/receivers") == 1);
    QTRY_VERIFY(!run.read.isEmpty() && !run.read.last().receivers.isEmpty());

    registry.sendGrain("/senders", {{senderLabelled("Cam"), senderLabelled("Cam 2")}});
    QTRY_COMPARE(run.senderLabels().last(), QStringLiteral("Cam 2"));
    QCOMPARE(run.read.last().senders.first().displayText,
             QStringLiteral("Node (127.0.0.1:1-Cam 2)"));

    // An empty object as the after half means that the receiver is gone.
    registry.sendGrain("/receivers", {{receiverLabelled("Mon"), {}}});
    QTRY_VERIFY(run.read.last().receivers.isEmpty());
    // The node read for the removal must still hold the label that the earlier grain brought.
    QCOMPARE(run.senderLabels().last(), QStringLiteral("Cam 2"));
}

// The reader and its client go with the thread's end, while pages are still being asked for.
void tst_RegistryReader::stoppedWhileListing()
{
    FakeRegistry registry;
    listPlant(registry);
    QJsonArray many;
    for (int i = 0; i < 5000; ++i) {
        QJsonObject one = senderLabelled(QString::number(i));
        // The number fills the id's last group, padded to twelve digits: 42 gives 000000000042.
        // Each sender thus has an id of its own.
        one.insert("id",
                   QStringLiteral("0c7d0a7e-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
        many.append(one);
    }
    registry.setList("/senders", many);
    // Held by pointer so that the test can choose the moment at which the thread is stopped.
    auto run = std::make_unique<ReaderOnThread>(registry.baseUrl());
    QTRY_VERIFY(registry.answered() > 0);
    // Taken before the reset, since run->reader goes with the struct. A QPointer turns null by
    // itself when its object is deleted.
    QPointer<RegistryReader> reader = run->reader;
    run.reset();
    QVERIFY(reader.isNull());
}

// Registry mode holds the first subscriptions until the window has shown the first listing.
void tst_RegistryReader::subscriptionsWaitUntilTheNodesAreShown()
{
    FakeRegistry registry;
    listPlant(registry);
    ReaderOnThread run(registry.baseUrl(), true);
    QTRY_VERIFY(!run.read.isEmpty());
    // The listing has been read by now, yet no subscription may be open until nodesShown is
    // called.
    QCOMPARE(registry.openSockets("/senders"), 0);
    QMetaObject::invokeMethod(run.reader, &RegistryReader::nodesShown, Qt::QueuedConnection);
    QTRY_VERIFY(registry.openSockets("/senders") == 1 && registry.openSockets("/receivers") == 1);
}

void tst_RegistryReader::plantFollowsGrains_data()
{
    QTest::addColumn<bool>("followedLate");
    QTest::newRow("followed_from_the_start") << false;
    // The reader kept the plant while nobody followed it: what it hands over holds the grain.
    QTest::newRow("followed_once_read_and_changed") << true;
}

// The plant view's records come from the registry's listings and grains, with no request of
// a node: an outside patch shows as soon as its grain arrives.
void tst_RegistryReader::plantFollowsGrains()
{
    QFETCH(bool, followedLate);
    FakeRegistry registry;
    const PlantFixture fixture;
    // Each name serves twice, as the registry path ("/nodes") and as the name of the fixture's
    // list.
    for (const char *list : {"nodes", "devices", "flows", "senders", "receivers"})
        registry.setList(QLatin1Char('/') + QLatin1String(list), fixture.list(QLatin1String(list)));
    ReaderOnThread run(registry.baseUrl());
    PlantStore plant;
    // Both connections are made before followPlant is called, so nothing handed over after it is
    // missed. The store lives in this thread and is changed only while the event loop turns.
    QObject::connect(run.reader, &RegistryReader::plantRead, &plant, &PlantStore::adopt);
    QObject::connect(run.reader, &RegistryReader::plantChanged, &plant, &PlantStore::apply);
    const auto follow = [&] {
        QMetaObject::invokeMethod(run.reader, &RegistryReader::followPlant, Qt::QueuedConnection);
    };
    if (!followedLate)
        follow();
    ReceiverTableModel model(&plant);
    QTRY_COMPARE(registry.openSockets("/receivers"), 1);
    const QString monitorB = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    const QJsonObject before
        = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    // The grain needs the whole entry on both sides, so the changed one is a copy with only its
    // version and subscription replaced.
    QJsonObject after = before;
    after.insert(QStringLiteral("version"), QStringLiteral("1:1"));
    after.insert(QStringLiteral("subscription"),
                 QJsonObject {{"sender_id",
                               fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"))},
                              {"active", true}});
    // Counted before the grain is sent; afterwards the rebuilt node might already be included and
    // the wait below would never end.
    const int nodesRead = run.read.size();
    registry.sendGrain("/receivers", {{before, after}});
    if (followedLate) {
        // The grain's node built again: the reader has taken the grain.
        QTRY_VERIFY(run.read.size() > nodesRead);
        // The reader has the records, but nobody has asked for them, so the store behind the table
        // is still empty.
        QCOMPARE(model.rowCount(), 0);
        follow();
    }
    QTRY_COMPARE(model.rowCount(), 6);
    QTRY_COMPARE(model.text(model.rowOf(monitorB), ReceiverTableModel::Receiving),
                 QStringLiteral("Video 1 @ studio-tx-1"));

    // Built on the entry the last grain left, so this grain's before half matches it. A null
    // sender_id with active false is what the table shows as not receiving.
    QJsonObject off = after;
    off.insert(QStringLiteral("version"), QStringLiteral("1:2"));
    off.insert(QStringLiteral("subscription"),
               QJsonObject {{"sender_id", QJsonValue()}, {"active", false}});
    registry.sendGrain("/receivers", {{after, off}});
    QTRY_COMPARE(model.text(model.rowOf(monitorB), ReceiverTableModel::Receiving),
                 QStringLiteral("Not receiving"));
}

// Makes the application object whose event loop the waits turn. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_RegistryReader)
#include "tst_registryreader.moc"
