/*
 * Checks SalvoCheck::of, which takes a plant snapshot and a salvo and returns one result for each
 * route, in the salvo's order. A result carries a failure text, empty when the route can be taken,
 * along with the sender's SDP address and the base of the Connection API to call. The tests load a
 * PlantStore from PlantFixture and compare those fields, first for single routes and then for
 * salvos whose routes might affect each other.
 */
#include "app/salvocheck.h"

#include "app/plantstore.h"
#include "support/plantfixture.h"

#include <QtTest>

// Each route of a salvo held against the plant before anything is sent.
class tst_SalvoCheck : public QObject
{
    Q_OBJECT

private slots:
    void route_data();
    void route();
    void senderWithoutManifest();
    void receiverRoutedTwice();
    void routesOfOneSalvoKeepTheirOwnOutcome();
};

void tst_SalvoCheck::route_data()
{
    // An empty receiver makes route() use an id that the fixture does not have.
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("sender"); // empty: off
    // Empty when the route can be taken; otherwise the whole text, compared exactly.
    QTest::addColumn<QString>("failure");
    // Expected on some failing rows too: a caps or format failure still gives the sender's
    // address, while an unknown receiver or sender leaves it empty.
    QTest::addColumn<QString>("sdpUrl");
    QTest::newRow("connect") << "Monitor B"
                             << "Video 1"
                             << ""
                             << "http://127.0.0.1:18080/sdp/video1.sdp";
    QTest::newRow("off") << "Monitor A"
                         << ""
                         << ""
                         << "";
    // Both limits are reported in one text: 1080 lines against 720 and 1920 pixels against 1280.
    QTest::newRow("error_caps") << "Small screen"
                                << "Video 1"
                                << "caps: frame_height 1080 above 720, frame_width 1920 above 1280"
                                << "http://127.0.0.1:18080/sdp/video1.sdp";
    QTest::newRow("error_format") << "Speaker"
                                  << "Video 1"
                                  << "it takes audio, not video"
                                  << "http://127.0.0.1:18080/sdp/video1.sdp";
    // Switching off needs the Connection API as well, so an off route fails here without any
    // sender being involved.
    QTest::newRow("error_not_controllable") << "Tally"
                                            << ""
                                            << "The device names no Connection API"
                                            << "";
    // The sender is known, yet its SDP address stays empty because the receiver was not found.
    QTest::newRow("error_receiver_unknown") << ""
                                            << "Video 1"
                                            << "the receiver is not known"
                                            << "";
    QTest::newRow("error_sender_unknown") << "Monitor B"
                                          << "?"
                                          << "the sender is not known"
                                          << "";
}

void tst_SalvoCheck::route()
{
    QFETCH(QString, receiver);
    QFETCH(QString, sender);
    QFETCH(QString, failure);
    QFETCH(QString, sdpUrl);
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    // Has the form of an id, so the route fails because the plant lacks the receiver and not
    // because of how the id is written.
    const QString receiverId = receiver.isEmpty()
        ? QStringLiteral("00000000-0000-4000-8000-00000000dead")
        : fixture.id(QStringLiteral("receivers"), receiver);
    QString senderId;
    // Three cases: "?" gives an id the plant lacks, an empty name leaves the id empty, which means
    // off, and anything else is looked up by label.
    if (sender == QLatin1String("?"))
        senderId = QStringLiteral("00000000-0000-4000-8000-00000000beef");
    else if (!sender.isEmpty())
        senderId = fixture.id(QStringLiteral("senders"), sender);
    // A route is written as receiver id, receiver label, sender id, sender label.
    const Salvo salvo {QStringLiteral("S"), {{receiverId, receiver, senderId, sender}}};

    const SalvoCheck check = SalvoCheck::of(plant.snapshot(), salvo);
    QCOMPARE(check.routes.size(), 1);
    QCOMPARE(check.routes.at(0).failure, failure);
    QCOMPARE(check.routes.at(0).sdpUrl.toString(), sdpUrl);
    QCOMPARE(check.failureCount(), failure.isEmpty() ? 0 : 1);
    // The base belongs to the receiver's side, port 18081, while the sender's addresses use 18080.
    // A failing route is checked through its report line instead, which must end in a colon and
    // the failure text.
    if (failure.isEmpty())
        QCOMPARE(check.routes.at(0).connectionBase.toString(),
                 QStringLiteral("http://127.0.0.1:18081/x-nmos/connection/v1.1/"));
    else
        QVERIFY(check.failureLines().at(0).endsWith(QLatin1String(": ") + failure));
}

void tst_SalvoCheck::senderWithoutManifest()
{
    PlantFixture fixture;
    QJsonArray senders = fixture.list(QStringLiteral("senders"));
    // toObject() gives a copy, so the edited sender has to be put back into the array, and the
    // array into the fixture, before delta() is asked for the records.
    QJsonObject video = senders.at(0).toObject();
    video.remove(QStringLiteral("manifest_href"));
    senders.replace(0, video);
    fixture.setList(QStringLiteral("senders"), senders);
    PlantStore plant;
    plant.apply(fixture.delta());
    const QString senderId = video.value(QLatin1String("id")).toString();
    const Salvo salvo {QStringLiteral("S"),
                       {{fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor B")),
                         QStringLiteral("Monitor B"), senderId, QStringLiteral("Video 1")}}};
    const SalvoCheck check = SalvoCheck::of(plant.snapshot(), salvo);
    // A missing manifest_href is no failure: the address is made from the Connection API instead.
    QCOMPARE(check.routes.at(0).failure, QString());
    // The transmitter device's own Connection API serves it.
    QCOMPARE(check.routes.at(0).sdpUrl.toString(),
             QStringLiteral("http://127.0.0.1:18080/x-nmos/connection/v1.1/single/senders/%1/"
                            "transportfile")
                 .arg(senderId));
}

void tst_SalvoCheck::receiverRoutedTwice()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const QString monitor = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor B"));
    const QString video = fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"));
    // The two routes differ in their sender, one connecting and one off, so it is the receiver
    // alone that makes them clash. The first keeps its place and the second gets the failure.
    const Salvo salvo {QStringLiteral("S"),
                       {{monitor, QStringLiteral("Monitor B"), video, QStringLiteral("Video 1")},
                        {monitor, QStringLiteral("Monitor B"), {}, {}}}};
    const SalvoCheck check = SalvoCheck::of(plant.snapshot(), salvo);
    QCOMPARE(check.routes.at(0).failure, QString());
    QCOMPARE(check.routes.at(1).failure, QStringLiteral("the receiver is routed twice"));
}

// Routes of one sender are planned together: each must still get the outcome it gets alone,
// whatever lies between them.
void tst_SalvoCheck::routesOfOneSalvoKeepTheirOwnOutcome()
{
    const PlantFixture fixture;
    PlantStore plant;
    plant.apply(fixture.delta());
    const auto receiver = [&fixture](const char *label) {
        return fixture.id(QStringLiteral("receivers"), QLatin1String(label));
    };
    const QString video = fixture.id(QStringLiteral("senders"), QStringLiteral("Video 1"));
    const QString unknown = QStringLiteral("00000000-0000-4000-8000-00000000dead");
    // Four routes use Video 1, with off routes and an unknown receiver lying between them, so
    // results grouped by sender have to find their way back to the right positions.
    const Salvo salvo {QStringLiteral("S"),
                       {{receiver("Small screen"), "Small screen", video, "Video 1"},
                        {receiver("Monitor A"), "Monitor A", {}, {}},
                        {unknown, {}, video, "Video 1"},
                        {receiver("Monitor B"), "Monitor B", video, "Video 1"},
                        {receiver("Tally"), "Tally", {}, {}},
                        {receiver("Speaker"), "Speaker", video, "Video 1"}}};
    const SalvoCheck check = SalvoCheck::of(plant.snapshot(), salvo);
    QCOMPARE(check.routes.size(), salvo.routes.size());
    // Small screen fails on caps, the unknown id on lookup, Tally on its missing Connection API
    // and Speaker on format. Monitor A and Monitor B pass.
    QCOMPARE(check.failureCount(), 4);
    for (int index = 0; index < salvo.routes.size(); ++index) {
        // The same route checked as a salvo of one gives the expected values, so no texts or
        // addresses need repeating here.
        const SalvoCheck alone
            = SalvoCheck::of(plant.snapshot(), {QStringLiteral("S"), {salvo.routes.at(index)}});
        const SalvoCheck::Route &route = check.routes.at(index);
        // Results stand at the index of their route; the comparisons below mean nothing unless
        // this holds.
        QCOMPARE(route.route.receiverId, salvo.routes.at(index).receiverId);
        QCOMPARE(route.failure, alone.routes.at(0).failure);
        QCOMPARE(route.connectionBase, alone.routes.at(0).connectionBase);
        QCOMPARE(route.sdpUrl, alone.routes.at(0).sdpUrl);
        QCOMPARE(route.nodeLabel, alone.routes.at(0).nodeLabel);
    }
}

// A core application is enough, since no widget is made.
QTEST_GUILESS_MAIN(tst_SalvoCheck)
#include "tst_salvocheck.moc"
