/*
 * Feeds parseGrain whole, flawed and cut-off messages for the senders' topic and checks what comes
 * out: the error, the count of skipped events and the changes. Two levels of failure are kept
 * apart. A message that is broken as a whole gives an error and no changes, while a single
 * unusable event is counted as skipped and its neighbours still come through. Messages are built
 * with grain() where well-formed JSON will do and written out as text where the flaw or the order
 * of members matters.
 */
#include "nmos/grainparser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

const QString id = QStringLiteral("b58aae65-1913-4f7b-aae2-2377446dd639");

QJsonObject senderNamed(const QString &label)
{
    // The description is there to be dropped; events() checks that nothing but id and label is
    // left.
    return {{"id", id}, {"label", label}, {"description", "not kept"}};
}

// The default topic fits QueryResourceType::Senders, the type every test here parses for; another
// topic makes a message that has to be refused.
QByteArray grain(const QJsonArray &data, const QString &topic = QStringLiteral("/senders/"))
{
    const QJsonObject payload {
        {"type", "urn:x-nmos:format:data.event"}, {"topic", topic}, {"data", data}};
    // QJsonObject writes its members sorted by name, so "data" comes before "topic" and "grain"
    // before "grain_type". The parser therefore meets the events before it knows the topic. The
    // text also ends in a line break, which truncatedAnywhere() has to allow for.
    return QJsonDocument(QJsonObject {{"grain_type", "event"}, {"grain", payload}}).toJson();
}

} // namespace

class tst_GrainParser : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
    void errors_data();
    void errors();
    void truncatedAnywhere();
    void manyEventsInOneMessage();
};

void tst_GrainParser::events_data()
{
    QTest::addColumn<QByteArray>("message");
    // The kind travels as an int, which spares declaring the enum to Qt's metatype system.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("label");

    // The kind follows from which of "pre" and "post" are there and whether they are equal: both
    // and equal is a sync, "post" alone an addition, "pre" alone a removal, both but different a
    // modification.
    QTest::newRow("sync") << grain(
        {QJsonObject {{"path", id}, {"pre", senderNamed("a")}, {"post", senderNamed("a")}}})
                          << int(ResourceChange::Sync) << "a";
    QTest::newRow("added") << grain({QJsonObject {{"path", id}, {"post", senderNamed("a")}}})
                           << int(ResourceChange::Added) << "a";
    // With no "post", the label has to come from "pre".
    QTest::newRow("removed") << grain({QJsonObject {{"path", id}, {"pre", senderNamed("a")}}})
                             << int(ResourceChange::Removed) << "a";
    // The label expected is the new one, from "post".
    QTest::newRow("modified_relabel") << grain(
        {QJsonObject {{"path", id}, {"pre", senderNamed("a")}, {"post", senderNamed("b")}}})
                                      << int(ResourceChange::Modified) << "b";
    // One object in two texts, members in another order and escaped, is a repetition.
    QTest::newRow("sync_other_text") << QByteArray(
        R"({"grain":{"data":[{"pre":{"id":")" + id.toUtf8() + R"(","label":"a"},"path":")"
        + id.toUtf8() + R"(","post":{"l\u0061bel":"a", "id":")" + id.toUtf8()
        + R"("}}],"topic":"/senders/"},"grain_type":"event"})")
                                     << int(ResourceChange::Sync) << "a";
}

void tst_GrainParser::events()
{
    QFETCH(QByteArray, message);
    QFETCH(int, kind);
    QFETCH(QString, label);
    const GrainParse parse = parseGrain(message, QueryResourceType::Senders);
    // Compared as text instead of tested for emptiness, so that a failure prints the parser's
    // error.
    QCOMPARE(parse.error, QString());
    QCOMPARE(parse.changes.size(), 1);
    QCOMPARE(int(parse.changes.first().kind), kind);
    QCOMPARE(parse.changes.first().id, id);
    QCOMPARE(parse.changes.first().resource.value("label").toString(), label);
    // Only what the application reads is kept.
    const QStringList keys = parse.changes.first().resource.keys();
    // What is left after taking away the two known names is what should not have been kept.
    QVERIFY(QSet<QString>(keys.cbegin(), keys.cend()).subtract({"id", "label"}).isEmpty());
}

void tst_GrainParser::errors_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("fatal");
    QTest::addColumn<int>("skipped");

    QTest::newRow("error_not_json") << QByteArray("{") << true << 0;
    // Valid JSON, but a message has to be an object.
    QTest::newRow("error_array") << QByteArray("[]") << true << 0;
    // A complete message followed by one more character is refused as a whole; the good event in
    // it does not count.
    QTest::newRow("error_trailing_text")
        << grain({QJsonObject {{"path", id}, {"post", senderNamed("a")}}}) + "]" << true << 0;
    // JSON allows no leading zero in a number, so 01 spoils the message and not just this event.
    QTest::newRow("error_event_not_json")
        << QByteArray(R"({"grain_type":"event","grain":{"topic":"/senders/","data":[{"path":)"
                      R"("a","post":{"id":"a","label":01}}]}})")
        << true << 0;
    QTest::newRow("error_other_topic")
        << grain({QJsonObject {{"path", id}, {"post", senderNamed("a")}}}, "/flows/") << true << 0;
    QTest::newRow("error_data_not_array")
        << QJsonDocument(QJsonObject {{"grain_type", "event"},
                                      {"grain", QJsonObject {{"topic", "/senders/"}, {"data", 3}}}})
               .toJson()
        << true << 0;
    // Walked as a stream, a message still has to be JSON where it is not read.
    QTest::newRow("error_unclosed_skipped_member")
        << QByteArray(R"({"grain_type":"event","extra":{"a":[1,2},"grain":{"topic":"/senders/",)"
                      R"("data":[]}})")
        << true << 0;
    QTest::newRow("error_removed_resource_not_json")
        << QByteArray(R"({"grain_type":"event","grain":{"topic":"/senders/","data":[{"path":)"
                      R"("a","pre":{"id":"a","label":"x",}}]}})")
        << true << 0;
    // "post" alone would be enough to know the resource, but the flaw in "pre" still makes the
    // whole message fail.
    QTest::newRow("error_pre_not_json_post_fine")
        << QByteArray(R"({"grain_type":"event","grain":{"topic":"/senders/","data":[{"path":)"
                      R"("a","pre":{"id":"a","label":tru},"post":{"id":"a"}}]}})")
        << true << 0;
    QTest::newRow("error_grain_type_not_text")
        << QByteArray(R"({"grain_type":1,"grain":{"topic":"/senders/","data":[]}})") << true << 0;
    QTest::newRow("error_grain_not_object")
        << QByteArray(R"({"grain_type":"event","grain":[{"topic":"/senders/"}]})") << true << 0;
    QTest::newRow("error_topic_not_text")
        << QByteArray(R"({"grain_type":"event","grain":{"topic":["/senders/"],"data":[]}})") << true
        << 0;
    // Members in any order; of a repeated name the last counts.
    QTest::newRow("topic_after_data_type_last")
        << QByteArray(R"({"grain":{"data":[{"post":{"id":"a"},"path":"a"}],"topic":"/flows/",)"
                      R"("topic":"/senders/"},"x":{"y":[null,{"z":1.5e3}]},"grain_type":"event"})")
        << false << 0;
    QTest::newRow("error_repeated_topic_wrong_last")
        << QByteArray(R"({"grain_type":"event","grain":{"topic":"/senders/","topic":"/flows/",)"
                      R"("data":[{"path":"a","post":{"id":"a"}}]}})")
        << true << 0;
    // Of five events the first is good. The four skipped have an array as "post", are null, have
    // an empty path, or have a text as "post". The last has a sound "pre" and is still not taken
    // for a removal.
    QTest::newRow("events_skipped_in_a_good_message")
        << QByteArray(R"({"grain_type":"event","grain":{"topic":"/senders/","data":[)"
                      R"({"path":"a","post":{"id":"a"}},{"path":"b","post":[1]},null,)"
                      R"({"path":"","post":{}},{"path":"c","pre":{"id":"c"},"post":"c"}]}})")
        << false << 4;
    // Five skipped: a number as path, a text as "post", an array as "post", neither "pre" nor
    // "post", and a bare 7. The sixth event is good and is kept.
    QTest::newRow("error_events_wrong_types") << grain(
        {QJsonObject {{"path", 5}, {"post", senderNamed("a")}},
         QJsonObject {{"path", id}, {"post", "text"}},
         QJsonObject {{"path", id}, {"pre", senderNamed("a")}, {"post", QJsonArray()}},
         QJsonObject {{"path", id}}, 7, QJsonObject {{"path", id}, {"post", senderNamed("kept")}}})
                                              << false << 5;
}

void tst_GrainParser::errors()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, fatal);
    QFETCH(int, skipped);
    const GrainParse parse = parseGrain(message, QueryResourceType::Senders);
    QCOMPARE(!parse.error.isEmpty(), fatal);
    QCOMPARE(parse.skipped, skipped);
    // Every row that is not fatal holds exactly one good event; a new row has to keep to that or
    // this line needs a column of its own.
    QCOMPARE(parse.changes.size(), fatal ? 0 : 1);
}

// A message cut off anywhere, as a broken connection or a bound leaves it, gives no change.
void tst_GrainParser::truncatedAnywhere()
{
    // Two events, so that many of the cuts fall after the first one is complete; even then it must
    // not be handed out.
    const QByteArray message = grain({QJsonObject {{"path", id}, {"post", senderNamed("a")}},
                                      QJsonObject {{"path", id}, {"pre", senderNamed("a")}}});
    // Makes sure that the uncut message is good, as otherwise the errors below would prove
    // nothing.
    QVERIFY(parseGrain(message, QueryResourceType::Senders).error.isEmpty());
    // Starts at the empty message, which has to be an error too, and stops one byte short of the
    // whole.
    for (int size = 0; size < message.size(); ++size) {
        // What is left when only white space was cut is whole.
        if (message.left(size).trimmed() == message.trimmed())
            continue;
        const GrainParse parse = parseGrain(message.left(size), QueryResourceType::Senders);
        QVERIFY2(!parse.error.isEmpty(), message.left(size).constData());
        QVERIFY(parse.changes.isEmpty());
    }
}

void tst_GrainParser::manyEventsInOneMessage()
{
    QJsonArray data;
    // "pre" and "post" are the same object, so each event is a sync like those that list what
    // already exists.
    for (int n = 0; n < 5000; ++n) {
        const QJsonObject sender {{"id", QString::number(n)}, {"label", QString::number(n)}};
        data.append(QJsonObject {{"path", QString::number(n)}, {"pre", sender}, {"post", sender}});
    }
    const GrainParse parse = parseGrain(grain(data), QueryResourceType::Senders);
    QCOMPARE(parse.error, QString());
    QCOMPARE(parse.changes.size(), 5000);
    // The last id shows that the changes keep the order of the events: numbers run from 0, so the
    // 5000th is 4999.
    QCOMPARE(parse.changes.last().id, QStringLiteral("4999"));
    QCOMPARE(parse.changes.last().kind, ResourceChange::Sync);
}

QTEST_GUILESS_MAIN(tst_GrainParser)
#include "tst_grainparser.moc"
