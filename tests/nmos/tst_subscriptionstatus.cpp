/*
 * Checks the wording of the sending and receiving status, without any network, from small JSON
 * lists passed through EndpointResources::fromNodeLists. The sending text comes in one step from a
 * sender list and a chosen id. The receiving text takes two: receiving() collects the active
 * subscriptions that belong to the chosen receiver, then receivingText() names their sender from
 * the list of the sending node. Which other essences count with the chosen one depends on the
 * device or, where there are any, on the group hints.
 */
#include "nmos/subscriptionstatus.h"

#include "nmos/endpointresource.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// A transmitter node: device "cam1" with a video, an audio and a data sender, device "cam2"
// with one audio sender; "active" lists the senders whose subscription is active.
QJsonArray senderList(const QStringList &active)
{
    QJsonArray list;
    // Each row is id, device, flow and label. A sender carries no format of its own; it has to be
    // found through the flow id.
    const QList<QStringList> rows = {{"s-video", "cam1", "f-video", "Cam1"},
                                     {"s-audio", "cam1", "f-audio", "Cam1 Audio"},
                                     {"s-data", "cam1", "f-data", "Cam1 Timecode"},
                                     {"s2-audio", "cam2", "f2-audio", "Cam2 Audio"}};
    for (const QStringList &row : rows)
        list.append(QJsonObject {
            {"id", row[0]},
            {"device_id", row[1]},
            {"flow_id", row[2]},
            {"label", row[3]},
            {"subscription",
             QJsonObject {{"receiver_id", QJsonValue()}, {"active", active.contains(row[0])}}}});
    return list;
}

QJsonArray flows()
{
    // In another order than the senders, so that a match by position instead of by id would mix up
    // the formats.
    return QJsonDocument::fromJson(R"([
        {"id": "f2-audio", "format": "urn:x-nmos:format:audio"},
        {"id": "f-video", "format": "urn:x-nmos:format:video"},
        {"id": "f-audio", "format": "urn:x-nmos:format:audio"},
        {"id": "f-data", "format": "urn:x-nmos:format:data"}])")
        .array();
}

// A receiver node: device "wall" with two video inputs, an audio and a data input, device "mv"
// with an audio input. "subscriptions" maps a receiver id to the sender it is active from
// ("" for an active subscription that names none).
QJsonArray receiverList(const QHash<QString, QString> &subscriptions)
{
    QJsonArray list;
    // Each row is id, device and format. Audio stands before video, so taking the first receiver
    // of the node would not give the first video receiver.
    const QList<QStringList> rows = {{"r-audio", "wall", "audio"},
                                     {"r-video", "wall", "video"},
                                     {"r-video2", "wall", "video"},
                                     {"r-data", "wall", "data"},
                                     {"mv-audio", "mv", "audio"}};
    for (const QStringList &row : rows) {
        // An id mapped to "" is active with a null sender_id, while an id missing from the hash is
        // inactive. The lookup of the sender gives an empty text for both, so contains() has to
        // decide.
        const bool active = subscriptions.contains(row[0]);
        const QString sender = subscriptions.value(row[0]);
        list.append(QJsonObject {
            {"id", row[0]},
            {"device_id", row[1]},
            {"format", "urn:x-nmos:format:" + row[2]},
            {"subscription",
             QJsonObject {{"sender_id", sender.isEmpty() ? QJsonValue() : QJsonValue(sender)},
                          {"active", active}}}});
    }
    return list;
}

using Subscriptions = QHash<QString, QString>;

} // namespace

class tst_SubscriptionStatus : public QObject
{
    Q_OBJECT

private slots:
    void sendingText_data();
    void sendingText();
    void receivingText_data();
    void receivingText();
    void groupHintsDecideWhatCounts();
};

void tst_SubscriptionStatus::sendingText_data()
{
    QTest::addColumn<QStringList>("active");
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all_three") << QStringList {"s-video", "s-audio", "s-data"} << "s-video"
                               << "Sending (video, audio, data)";
    QTest::newRow("video_only") << QStringList {"s-video"} << "s-video"
                                << "Sending (video)";
    // The chosen video sender is idle, yet the active senders that belong with it still make the
    // status "Sending".
    QTest::newRow("audio_and_data_only") << QStringList {"s-audio", "s-data"} << "s-video"
                                         << "Sending (audio, data)";
    QTest::newRow("none") << QStringList {} << "s-video"
                          << "Not sending";
    // s2-audio is active too, but on device cam2, so it adds no audio to the status of cam1.
    QTest::newRow("other_device_not_counted") << QStringList {"s-video", "s2-audio"} << "s-video"
                                              << "Sending (video)";
    // An empty id stands for an address typed in without choosing a sender: the first sender with
    // a video flow is taken, here s-video.
    QTest::newRow("typed_address_first_video_flow") << QStringList {"s-video", "s-data"} << ""
                                                    << "Sending (video, data)";
    // An id that is given but not found must not fall back to the first video sender, although
    // s-video is there and active.
    QTest::newRow("unknown_id") << QStringList {"s-video"} << "s-gone"
                                << "No video sender on this node";
}

void tst_SubscriptionStatus::sendingText()
{
    QFETCH(QStringList, active);
    QFETCH(QString, senderId);
    QFETCH(QString, expected);
    // The flows have to go in with the senders, as they hold the formats.
    const auto senders = EndpointResources::fromNodeLists({}, senderList(active), flows(), {});
    QCOMPARE(SubscriptionStatus::sendingText(senders.senders, senderId), expected);
}

void tst_SubscriptionStatus::receivingText_data()
{
    QTest::addColumn<Subscriptions>("subscriptions");
    QTest::addColumn<QString>("receiverId");
    QTest::addColumn<bool>("sendingNodeRead"); // else no node's list names the sender
    QTest::addColumn<QString>("expected");

    const bool read = true;
    QTest::newRow("all_three") << Subscriptions {{"r-video", "s-video"},
                                                 {"r-audio", "s-audio"},
                                                 {"r-data", "s-data"}}
                               << "r-video" << read
                               << "Receiving Cam1 from Studio Tx (video, audio, data)";
    // The video comes from cam1 but the audio from cam2, so the audio is left out of the essences
    // said to come from Cam1.
    QTest::newRow("audio_from_another_device")
        << Subscriptions {{"r-video", "s-video"}, {"r-audio", "s2-audio"}, {"r-data", "s-data"}}
        << "r-video" << read << "Receiving Cam1 from Studio Tx (video, data)";
    // r-video2 is on the same device as the chosen r-video, but as another video input it says
    // nothing about the chosen one.
    QTest::newRow("other_input_of_device_not_counted")
        << Subscriptions {{"r-video2", "s-video"}} << "r-video" << read << "Not receiving";
    QTest::newRow("other_device_not_counted")
        << Subscriptions {{"mv-audio", "s-audio"}} << "r-video" << read << "Not receiving";
    // Without an active video subscription, the audio sender gives the name, so the label is "Cam1
    // Audio" and not "Cam1".
    QTest::newRow("audio_only_names_its_sender")
        << Subscriptions {{"r-audio", "s-audio"}} << "r-video" << read
        << "Receiving Cam1 Audio from Studio Tx (audio)";
    QTest::newRow("typed_address_first_video_receiver")
        << Subscriptions {{"r-video", "s-video"}} << "" << read
        << "Receiving Cam1 from Studio Tx (video)";
    QTest::newRow("not_receiving") << Subscriptions {} << "r-video" << read << "Not receiving";
    // The id is a valid subscription, but the sender list is empty, so the text can only give the
    // id itself.
    QTest::newRow("unknown_sender")
        << Subscriptions {{"r-video", "5e000000-0000-4000-8000-0000000000ff"}} << "r-video" << false
        << "Receiving from an unknown sender 5e000000-0000-4000-8000-0000000000ff";
    // Active subscriptions without a sender id are still listed by essence, but neither a label
    // nor the node's name can be given.
    QTest::newRow("sender_not_named")
        << Subscriptions {{"r-video", ""}, {"r-data", ""}} << "r-video" << read
        << "Receiving from a sender that is not named (video, data)";
    // The id exists on the node but belongs to an audio receiver, which is treated like an id that
    // is not there.
    QTest::newRow("error_audio_id_is_no_video_receiver")
        << Subscriptions {} << "r-audio" << read << "No video receiver on this node";
}

void tst_SubscriptionStatus::receivingText()
{
    // The alias Subscriptions is needed here: the comma in QHash<QString, QString> would split the
    // macro's arguments.
    QFETCH(Subscriptions, subscriptions);
    QFETCH(QString, receiverId);
    QFETCH(bool, sendingNodeRead);
    QFETCH(QString, expected);

    const auto receiving = SubscriptionStatus::receiving(
        EndpointResources::fromNodeLists({}, {}, {}, receiverList(subscriptions)).receivers,
        receiverId);
    // All senders in this list are inactive, which makes no difference to the expected texts: the
    // list serves to find the sender's label and device.
    const QJsonArray sendingNode = sendingNodeRead ? senderList({}) : QJsonArray();
    QCOMPARE(SubscriptionStatus::receivingText(
                 receiving, EndpointResources::fromNodeLists({}, sendingNode, flows(), {}).senders,
                 QStringLiteral("Studio Tx")),
             expected);
}

// One device, two BCP-002-01 groups: only the chosen endpoint's group counts.
void tst_SubscriptionStatus::groupHintsDecideWhatCounts()
{
    // Makes an active receiver with a single group hint of the form group:role. All share one
    // device, so only the hints can tell them apart, and each has a sender named after itself.
    const auto hinted = [](const QString &id, const QString &format, const QString &hint) {
        return QJsonObject {
            {"id", id},
            {"device_id", "one"},
            {"format", "urn:x-nmos:format:" + format},
            {"tags", QJsonObject {{"urn:x-nmos:tag:grouphint/v1.0", QJsonArray {hint}}}},
            {"subscription", QJsonObject {{"sender_id", "s-" + id}, {"active", true}}}};
    };
    // r1 and r3 are in group A and r2 in group B, so choosing r1-video must leave out the audio
    // although it is active on the same device.
    const QJsonArray receivers {hinted("r1-video", "video", "A:Video"),
                                hinted("r2-audio", "audio", "B:Audio"),
                                hinted("r3-data", "data", "A:ANC")};
    const SubscriptionStatus::Receiving receiving = SubscriptionStatus::receiving(
        EndpointResources::fromNodeLists({}, {}, {}, receivers).receivers, "r1-video");
    // The variant for when no sender list is at hand: it can only give the id of the video's
    // sender.
    QCOMPARE(SubscriptionStatus::receivingTextWithoutSender(receiving),
             QStringLiteral("Receiving from an unknown sender s-r1-video"));
    // Two of the three receivers count. The last entry pairs essence 2, data, with the sender of
    // r3-data, which shows that the audio of group B was the one left out.
    QCOMPARE(receiving.essences.size(), 2);
    QCOMPARE(receiving.essences.last(), qMakePair(2, QStringLiteral("s-r3-data")));
}

QTEST_GUILESS_MAIN(tst_SubscriptionStatus)
#include "tst_subscriptionstatus.moc"
