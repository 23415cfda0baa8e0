/*
 * Runs a StatusRefresher against two local HTTP servers, one serving a transmitter's lists and one
 * a receiver's, and checks the texts it reports through statusChanged. init() renews the servers
 * and the table of known nodes before each test; a test then sets a row's endpoint, asks for a
 * refresh or lets the period bring one, and waits in the event loop. Besides the texts, many tests
 * count the requests that reached a server, because when and how often a node is read is part of
 * the behaviour.
 */
#include "nmos/statusrefresher.h"

#include "nmos/knownnodes.h"
#include "nmos/nmosclient.h"
#include "support/fakenode.h"
#include "support/freeport.h"
#include "support/nodefixture.h"

#include <QNetworkAccessManager>
#include <QtTest>

namespace {

const QByteArray receiversPath = "/x-nmos/node/v1.3/receivers/";
const QByteArray sendersPath = "/x-nmos/node/v1.3/senders/";

// Answers the refresher's lookups from two hashes that a test can fill. An id or address that is
// not in them gives an empty string, which is how a sender on no known node is set up.
struct Nodes : KnownNodes
{
    QString nodeOfSender(const QString &senderId) const override
    {
        return senderNodes.value(senderId);
    }
    QString nodeLabel(const QString &nodeAddress) const override
    {
        return labels.value(nodeAddress);
    }
    QHash<QString, QString> senderNodes;
    QHash<QString, QString> labels;
};

// The fixture with the receivers of these labels active from these senders.
NodeFixture receiving(const NodeFixture &tx, const QList<QPair<QString, QString>> &patches)
{
    // Starts from the unchanged fixture each time, so receivers that are not in the patches keep
    // the fixture's state. Senders are given by label and looked up in tx for their id.
    NodeFixture rx(QStringLiteral("receiver-node"));
    for (const auto &patch : patches)
        rx.setReceiving(patch.first, tx.id(QStringLiteral("senders"), patch.second));
    return rx;
}

QByteArray receiversJson(const NodeFixture &rx)
{
    return QJsonDocument(rx.list(QStringLiteral("receivers"))).toJson(QJsonDocument::Compact);
}

// Compares whole request lines, so the method has to be part of the text searched for, as in "GET
// " + receiversPath.
int count(const FakeNode &node, const QByteArray &line)
{
    return node.requestLines().count(line);
}

} // namespace

class tst_StatusRefresher : public QObject
{
    Q_OBJECT

public:
    // cam1 is read out of txNode and so relies on txNode being declared before it. mon1 comes from
    // a temporary fixture and is used with others built later, which relies on a fixture of one
    // name giving the same ids each time.
    tst_StatusRefresher()
        : txNode(QStringLiteral("transmitter-node")), cam1(txNode.id("senders", "Cam1")),
          mon1(NodeFixture(QStringLiteral("receiver-node")).id("receivers", "Mon1"))
    {
        // QSignalSpy keeps signal arguments as QVariant, so both types have to be known to the
        // meta-type system before a spy records them.
        qRegisterMetaType<EndpointStatus>();
        qRegisterMetaType<StatusRefresher::Row>();
    }

private slots:
    void init();
    void showsWhatThePatchMade();
    void outsideChangeShowsWithinPeriod();
    void failure_data();
    void failure();
    void nodeThatStopsAnsweringComesBack();
    void senderOnNoKnownNode();
    void resultForChangedRowIsDropped();
    void oneRefreshPerNodeInFlight();
    void periodLeavesRecentlyReadRowsOut();
    void heldNodeIsReadOnceAtLastRelease();
    void holdAbandonsRefreshInFlight();
    void hungNodeDelaysNoOther();
    void refreshesWhileBlockingExchangesFillTheRoom();

private:
    QString lastText(const QSignalSpy &spy, StatusRefresher::Row row) const;

    // Must stay above cam1: members are initialised in the order of their declaration.
    NodeFixture txNode;
    const QString cam1;
    const QString mon1;
    std::unique_ptr<FakeNode> tx;
    std::unique_ptr<FakeNode> rx;
    Nodes nodes;
};

// Qt Test calls this before each test function and each data row, so no request log, canned answer
// or label carries over from one to the next.
void tst_StatusRefresher::init()
{
    tx = std::make_unique<FakeNode>();
    rx = std::make_unique<FakeNode>();
    txNode.serve(*tx);
    nodes = Nodes();
    // Both entries are keyed by or point to the server's address, so they can only be filled in
    // once the new server exists.
    nodes.labels.insert(tx->address(), QStringLiteral("Studio Tx"));
    nodes.senderNodes.insert(cam1, tx->address());
}

QString tst_StatusRefresher::lastText(const QSignalSpy &spy, StatusRefresher::Row row) const
{
    // Searches from the newest signal back, since a row may have been reported several times.
    for (int i = spy.size() - 1; i >= 0; --i) {
        if (spy.at(i).at(0).value<StatusRefresher::Row>() == row)
            return spy.at(i).at(1).value<EndpointStatus>().text;
    }
    // The empty text for a row not reported yet lets QTRY_COMPARE go on polling until the first
    // report.
    return {};
}

void tst_StatusRefresher::showsWhatThePatchMade()
{
    receiving(
        txNode,
        {{"Mon1", "Cam1"}, {"Mon Audio", "Cam1 Audio 3-4"}, {"Mon Timecode", "Cam1 Timecode"}})
        .serve(*rx);
    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Transmitter, tx->address(), cam1);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    refresher.refreshAll();

    // One report for each row, in either order; this is why the texts are looked up by row below.
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(lastText(spy, StatusRefresher::Transmitter),
             QStringLiteral("Sending (video, audio, data)"));
    QCOMPARE(lastText(spy, StatusRefresher::Receiver),
             QStringLiteral("Receiving Cam1 from Studio Tx (video, audio, data)"));
    // One read of each list; the sender is named from a list in hand or one more read.
    QCOMPARE(rx->requestLines(), QList<QByteArray>({"GET " + receiversPath}));
    QVERIFY(count(*tx, "GET " + sendersPath) <= 2);
}

void tst_StatusRefresher::outsideChangeShowsWithinPeriod()
{
    NodeFixture rxNode(QStringLiteral("receiver-node"));
    rxNode.serve(*rx);
    StatusRefresher refresher(&nodes);
    // The test asks for no refresh itself, so both readings have to come from the refresher's own
    // doing.
    refresher.setPeriod(200);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    QTRY_COMPARE(lastText(spy, StatusRefresher::Receiver), QStringLiteral("Not receiving"));

    // Changes the server's answer behind the refresher's back, as a patch by another controller
    // would. Only Mon1 becomes active, hence the text with video alone.
    rx->respondJson("GET", receiversPath, receiversJson(receiving(txNode, {{"Mon1", "Cam1"}})));
    QTRY_COMPARE(lastText(spy, StatusRefresher::Receiver),
                 QStringLiteral("Receiving Cam1 from Studio Tx (video)"));
}

void tst_StatusRefresher::failure_data()
{
    // Chooses the fault: 0 is an address where nothing listens, 1 an answer that is not JSON, and
    // any other number the HTTP status of a JSON error answer.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("error_refused") << 0 << "Node not answering: Connection refused";
    QTest::newRow("error_http_500")
        << 500 << "Node not answering: HTTP status 500: Internal fault (disk full)";
    QTest::newRow("error_not_json") << 1 << "Node not answering: Answer is not JSON";
}

void tst_StatusRefresher::failure()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);

    QString address = rx->address();
    if (kind == 0)
        address = QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
    else if (kind == 1)
        rx->respond("GET", receiversPath, HttpResponse::text("<html></html>"));
    else
        rx->respondJson("GET", receiversPath,
                        R"({"code":500,"error":"Internal fault","debug":"disk full"})", kind);

    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Receiver, address, mon1);
    refresher.refresh(StatusRefresher::Receiver);
    QTRY_COMPARE(spy.size(), 1);
    const auto status = spy.at(0).at(1).value<EndpointStatus>();
    QCOMPARE(status.text, expected);
    // The flag is checked apart from the text, as it is what tells a failure from a status without
    // reading words.
    QVERIFY(!status.answering);
}

void tst_StatusRefresher::nodeThatStopsAnsweringComesBack()
{
    NodeFixture rxNode(QStringLiteral("receiver-node"));
    HttpResponse silence;
    silence.delivery = HttpResponse::Delivery::NeverAnswer;
    const HttpResponse list = HttpResponse::json(receiversJson(rxNode));
    // The first read succeeds, the second hangs until the client gives up, and the third succeeds
    // again.
    rx->respondInTurn("GET", receiversPath, {list, silence, list});

    StatusRefresher refresher(&nodes);
    refresher.setPeriod(100);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    refresher.refresh(StatusRefresher::Receiver);

    const EndpointStatus on {true, QStringLiteral("Not receiving")};
    // The seconds are taken from the client's own timeout, so the expected text follows a change
    // of that constant.
    const EndpointStatus silent {
        false,
        QStringLiteral("Node not answering: No answer from the node within %1 seconds")
            .arg(NmosClient::transferTimeoutMs / 1000)};
    // Gives the index of the first report of this status at or after "from", or -1 if there is
    // none yet.
    const auto firstFrom = [&](const EndpointStatus &status, int from) {
        for (int i = from; i < spy.size(); ++i) {
            if (spy.at(i).at(1).value<EndpointStatus>() == status)
                return i;
        }
        return -1;
    };
    QTRY_COMPARE(firstFrom(on, 0), 0);
    // Above 0 rules out both "not yet" (-1) and the first report. The wait has to outlast a whole
    // transfer timeout, so it adds 5 seconds to it.
    QTRY_VERIFY_WITH_TIMEOUT(firstFrom(silent, 0) > 0, NmosClient::transferTimeoutMs + 5000);
    // Searches from the failure onwards, as the good report at index 0 would otherwise be found
    // again.
    QTRY_VERIFY(firstFrom(on, firstFrom(silent, 0)) > 0);
}

void tst_StatusRefresher::senderOnNoKnownNode()
{
    // init() lists only Cam1 among the known senders, so the node of Cam2 cannot be looked up.
    NodeFixture rxNode = receiving(txNode, {{"Mon1", "Cam2"}});
    rxNode.serve(*rx);
    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    refresher.refresh(StatusRefresher::Receiver);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(
        lastText(spy, StatusRefresher::Receiver),
        QStringLiteral("Receiving from an unknown sender %1").arg(txNode.id("senders", "Cam2")));
    // The transmitter's server does hold Cam2, but without a known node for the sender it must not
    // be asked.
    QVERIFY(tx->requestLines().isEmpty());
}

void tst_StatusRefresher::resultForChangedRowIsDropped()
{
    NodeFixture rxNode = receiving(txNode, {{"Mon1", "Cam1"}});
    rxNode.serve(*rx);
    // Keeps the first answer back long enough for the row to change in between.
    rx->delayAnswers(300);
    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    refresher.refresh(StatusRefresher::Receiver);
    // The request has to have reached the server before the row changes, or there would be no
    // outdated answer to drop.
    QTRY_COMPARE(rx->requestLines().size(), 1);

    // The operator picks another receiver of the same node while the answer is on its way.
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), rxNode.id("receivers", "Mon3"));
    refresher.refresh(StatusRefresher::Receiver);
    QTRY_COMPARE(rx->requestLines().size(), 2);
    // Only the answer for Mon3 may be reported. Had the first one got through, there would be a
    // second report, saying that Mon1 receives Cam1.
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(lastText(spy, StatusRefresher::Receiver), QStringLiteral("Not receiving"));
}

void tst_StatusRefresher::oneRefreshPerNodeInFlight()
{
    NodeFixture(QStringLiteral("receiver-node")).serve(*rx);
    rx->delayAnswers(200);
    int inFlight = 0;
    int mostInFlight = 0;
    // Each request raises the count and each report lowers it again. That balances because this
    // receiver is idle: one refresh is one request, with no sender to look up.
    connect(rx.get(), &FakeNode::requestReceived, this,
            [&] { mostInFlight = qMax(mostInFlight, ++inFlight); });
    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    connect(&refresher, &StatusRefresher::statusChanged, this, [&] { --inFlight; });
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    // The first call starts a read; the other four come while it is under way and must merge into
    // a single further one, so five calls make two requests.
    for (int i = 0; i < 5; ++i)
        refresher.refreshAll();

    // The first, then one more for all those asked for meanwhile.
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(rx->requestLines().size(), 2);
    QCOMPARE(mostInFlight, 1);
}

// A row read in the last half period, as for a change a registry told of, is not read again
// by the period's refresh: under a grain storm the period adds nothing to the node's reads.
void tst_StatusRefresher::periodLeavesRecentlyReadRowsOut()
{
    NodeFixture(QStringLiteral("receiver-node")).serve(*rx);
    StatusRefresher refresher(&nodes);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    QElapsedTimer clock;
    refresher.setPeriod(600);
    clock.start();
    refresher.refresh(StatusRefresher::Receiver);
    QTRY_COMPARE(count(*rx, "GET " + receiversPath), 1);
    // The waits are reckoned from the start of the clock, so time spent in the polling above does
    // not add up. The read at about 400 ms is 200 ms old when the period ends at 600, less than
    // half a period, but 800 ms old at 1200.
    QTest::qWait(int(400 - clock.elapsed()));
    refresher.refresh(StatusRefresher::Receiver);
    QTRY_COMPARE(count(*rx, "GET " + receiversPath), 2);
    // The period's end at 600 ms leaves it out; the next one, at 1200 ms, reads it.
    QTest::qWait(int(1100 - clock.elapsed()));
    QCOMPARE(count(*rx, "GET " + receiversPath), 2);
    QTRY_COMPARE(count(*rx, "GET " + receiversPath), 3);
}

// The other node's answer, asked for at the same time, shows that the held one was not read.
void tst_StatusRefresher::heldNodeIsReadOnceAtLastRelease()
{
    NodeFixture(QStringLiteral("receiver-node")).serve(*rx);
    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Transmitter, tx->address(), cam1);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    // Held twice, because holds are counted: a single release must not free the node.
    refresher.holdNode(rx->address());
    refresher.holdNode(rx->address());
    // Both ways of asking, for all rows and for this node by address, have to respect the hold.
    refresher.refreshAll();
    refresher.refreshNode(rx->address());
    QTRY_COMPARE(spy.size(), 1);
    // One of the two holds is still in place, so the next refresh again reaches the transmitter
    // only.
    refresher.releaseNode(rx->address());
    refresher.refreshAll();
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1).at(0).value<StatusRefresher::Row>(), StatusRefresher::Transmitter);
    QVERIFY(rx->requests().isEmpty());

    // Nothing asks for a refresh after this: the last release has to start the read by itself, and
    // one read stands for all those asked for during the hold.
    refresher.releaseNode(rx->address());
    QTRY_COMPARE(lastText(spy, StatusRefresher::Receiver), QStringLiteral("Not receiving"));
    QCOMPARE(rx->requestLines(), QList<QByteArray>({"GET " + receiversPath}));
}

// What a refresh begun before the patch read would be older than the patch: it is dropped and
// the node read again at the release.
void tst_StatusRefresher::holdAbandonsRefreshInFlight()
{
    const HttpResponse before
        = HttpResponse::json(receiversJson(receiving(txNode, {{"Mon1", "Cam1"}})));
    const HttpResponse after
        = HttpResponse::json(receiversJson(NodeFixture(QStringLiteral("receiver-node"))));
    // The first answer still shows Mon1 receiving and the second shows it idle, so the reported
    // text tells which read it came from.
    rx->respondInTurn("GET", receiversPath, {before, after});
    rx->delayAnswers(200);
    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    refresher.refreshAll();
    QTRY_COMPARE(rx->requests().size(), 1);

    // Held and released at once, while the first answer is still being delayed. The short hold
    // must be enough to make that answer void.
    refresher.holdNode(rx->address());
    refresher.releaseNode(rx->address());
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(lastText(spy, StatusRefresher::Receiver), QStringLiteral("Not receiving"));
    // The abandoned request still reached the server, so two requests stand against a single
    // report.
    QCOMPARE(rx->requests().size(), 2);
}

void tst_StatusRefresher::hungNodeDelaysNoOther()
{
    HttpResponse silence;
    silence.delivery = HttpResponse::Delivery::NeverAnswer;
    rx->respond("GET", receiversPath, silence);
    StatusRefresher refresher(&nodes);
    QSignalSpy spy(&refresher, &StatusRefresher::statusChanged);
    refresher.setEndpoint(StatusRefresher::Receiver, rx->address(), mon1);
    refresher.setEndpoint(StatusRefresher::Transmitter, tx->address(), cam1);
    refresher.refreshAll();

    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).value<StatusRefresher::Row>(), StatusRefresher::Transmitter);
    // The receiver's request did go out and is still unanswered, so the transmitter's report came
    // in spite of it.
    QCOMPARE(rx->requestLines().size(), 1);
}

void tst_StatusRefresher::refreshesWhileBlockingExchangesFillTheRoom()
{
    FakeNode slow;
    slow.respondJson("GET", "/slow", "[]");
    // Each blocking call stays open for 1.5 seconds, leaving time to stack the others on top and
    // for the refresh to finish within them.
    slow.delayAnswers(1500);
    QNetworkAccessManager manager;
    StatusRefresher refresher(&nodes);
    refresher.setEndpoint(StatusRefresher::Transmitter, tx->address(), cam1);
    int depthAtResult = -1;
    EndpointStatus status;
    connect(&refresher, &StatusRefresher::statusChanged, this,
            [&](StatusRefresher::Row, const EndpointStatus &s) {
                // Taken at the moment of the report, to show below that it arrived while the
                // blocking calls were still open and not after they had unwound.
                depthAtResult = NmosClient::currentRequestDepth();
                status = s;
            });

    // Blocking exchanges nested to the limit, as the operator's workflows can make them; the
    // innermost starts the refresh.
    QString refused;
    // A std::function, as a lambda held in an auto variable could not name itself; it reaches
    // itself through the captured reference.
    std::function<void()> nest = [&] {
        // At the limit, one more blocking call must be turned away with an error text. That proves
        // there is no room left when the refresh starts.
        if (NmosClient::currentRequestDepth() == NmosClient::maxRequestDepth) {
            NmosClient::blockingGet(&manager, slow.url("/slow"), nullptr, &refused);
            refresher.refreshAll();
            return;
        }
        // Has to be queued before the blocking call: the event loop that runs inside the call
        // fires the timer, which enters nest again one level deeper.
        QTimer::singleShot(0, this, nest);
        NmosClient::blockingGet(&manager, slow.url("/slow"));
    };
    QTimer::singleShot(0, this, nest);
    QTRY_VERIFY_WITH_TIMEOUT(!status.text.isEmpty(), 15000);

    QCOMPARE(refused, QStringLiteral("Reentrant call depth exceeded"));
    QCOMPARE(depthAtResult, NmosClient::maxRequestDepth);
    // The parentheses keep the commas of the braced initialiser from splitting the macro's
    // arguments.
    QCOMPARE(status, (EndpointStatus {true, QStringLiteral("Sending (video, audio, data)")}));
}

QTEST_GUILESS_MAIN(tst_StatusRefresher)
#include "tst_statusrefresher.moc"
