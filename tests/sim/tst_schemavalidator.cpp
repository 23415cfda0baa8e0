/*
 * Tests SchemaValidator against the AMWA schemas. validate() returns an empty string for a valid
 * value, or else the place and reason of the fault, and all tests read their verdict from that.
 * The official examples must pass their schemas; a table of small documents then tries single
 * keywords, valid and not. The last two tests cover schemas that cannot be loaded and the store of
 * inline schemas, which has a limit.
 */
#include "schemavalidator.h"

#include "is05schemas.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

namespace {

// The build has to define PATCHDECK_AMWA_DIR as a string literal, since the compiler joins it to
// the path here.
const QString is05Examples = QStringLiteral(PATCHDECK_AMWA_DIR "/is-05-v1.1/examples");
const QString is04Schemas = QStringLiteral(PATCHDECK_AMWA_DIR "/is-04-v1.3/APIs/schemas");

// The schema each official example is an instance of, by the start of its name.
const QList<QPair<const char *, const char *>> exampleSchemas = {
    {"receiver-patch", "receiver-stage-schema.json"},
    {"sender-patch", "sender-stage-schema.json"},
    {"receiver-active-get", "receiver-response-schema.json"},
    {"receiver-get", "receiver-response-schema.json"},
    {"receiver-pending-get", "receiver-response-schema.json"},
    {"receiver-stage-", "receiver-response-schema.json"},
    {"sender-active-get", "sender-response-schema.json"},
    {"sender-get", "sender-response-schema.json"},
    {"sender-stage-", "sender-response-schema.json"},
    {"receiver-constraints", "constraints-schema.json"},
    {"sender-constraints", "constraints-schema.json"},
    {"bulk-receiver-post", "bulk-receiver-post-schema.json"},
    {"bulk-sender-post", "bulk-sender-post-schema.json"},
    {"bulk-post-fail", "error.json"},
    {"bulk-post-", "bulk-response-schema.json"},
    {"stage-", "error.json"},
    {"transporttype-get", "transporttype-response-schema.json"},
};

// Text that is not valid JSON gives an undefined value instead of an error.
QJsonValue parse(const QByteArray &json)
{
    // The document's only item, so that bare strings and numbers can be tested too.
    return QJsonDocument::fromJson("[" + json + "]").array().first();
}

} // namespace

// The checker of staged requests must accept what the AMWA examples show and reject what
// the schemas forbid, keyword by keyword, naming the field at fault.
class tst_SchemaValidator : public QObject
{
    Q_OBJECT

private slots:
    void officialExamples_data();
    void officialExamples();
    void verdicts_data();
    void verdicts();
    void missingSchemaIsAnError();
    void inlineSchemasKeptApart();
};

void tst_SchemaValidator::officialExamples_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("schema");
    const QStringList files = QDir(is05Examples).entryList({QStringLiteral("*.json")});
    for (const QString &file : files) {
        for (const auto &entry : exampleSchemas) {
            // The first matching prefix wins, so the order of the list counts: "bulk-post-fail"
            // stands before "bulk-post-", which would match the same files and send them to the
            // wrong schema. A file that matches no prefix gets no row.
            if (file.startsWith(QLatin1String(entry.first))) {
                QTest::newRow(qPrintable(file)) << file << QString::fromLatin1(entry.second);
                break;
            }
        }
    }
}

void tst_SchemaValidator::officialExamples()
{
    QFETCH(QString, example);
    QFETCH(QString, schema);
    QFile file(is05Examples + QLatin1Char('/') + example);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString error
        = SchemaValidator(is05SchemaDirectory()).validate(parse(file.readAll()), schema);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// An expected error starts with the path to the faulty value, array indexes included, or "(root)"
// for the top value, followed by the reason.
void tst_SchemaValidator::verdicts_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // the start of the expected error, empty when valid

    const QString is05 = is05SchemaDirectory();
    const QString stage = QStringLiteral("receiver-stage-schema.json");
    // No member is required, so a patch that changes nothing is valid.
    QTest::newRow("empty_patch") << is05 << stage << QByteArray("{}") << QString();
    // A port may be the word "auto" as well as a number.
    QTest::newRow("auto_port") << is05 << stage
                               << QByteArray(
                                      R"({"transport_params":[{"destination_port":"auto"}]})")
                               << QString();
    QTest::newRow("ip6_interface")
        << is05 << stage << QByteArray(R"({"transport_params":[{"interface_ip":"fd00::2"}]})")
        << QString();
    QTest::newRow("ip6_full")
        << is05 << stage
        << QByteArray(R"({"transport_params":[{"interface_ip":"2001:db8:1:2:3:4:5:6"}]})")
        << QString();
    QTest::newRow("ip6_unspecified")
        << is05 << stage << QByteArray(R"({"transport_params":[{"interface_ip":"::"}]})")
        << QString();
    QTest::newRow("ip6_mapped_ip4")
        << is05 << stage
        << QByteArray(R"({"transport_params":[{"interface_ip":"::ffff:192.0.2.1"}]})") << QString();
    // Six groups are written, so the :: stands for two groups of zeros.
    QTest::newRow("ip6_gap_in_middle")
        << is05 << stage
        << QByteArray(R"({"transport_params":[{"interface_ip":"2001:db8::8:800:200c:417a"}]})")
        << QString();
    // With two gaps nobody could tell how many zero groups each stands for.
    QTest::newRow("error_ipv6_two_gaps")
        << is05 << stage << QByteArray(R"({"transport_params":[{"interface_ip":"1::2::3"}]})")
        << "/transport_params/0/interface_ip: Failed to match regex";
    // A group has at most four hex digits; this one has five.
    QTest::newRow("error_ipv6_long_group")
        << is05 << stage << QByteArray(R"({"transport_params":[{"interface_ip":"12345::1"}]})")
        << "/transport_params/0/interface_ip: Failed to match regex";
    // An address has eight groups, one fewer than here.
    QTest::newRow("error_ipv6_nine_groups")
        << is05 << stage
        << QByteArray(R"({"transport_params":[{"interface_ip":"1:2:3:4:5:6:7:8:9"}]})")
        << "/transport_params/0/interface_ip: Failed to match regex";
    QTest::newRow("error_type") << is05 << stage << QByteArray(R"({"master_enable":1})")
                                << "/master_enable: Value type not permitted";
    // The name alone is at fault; the value null does not matter.
    QTest::newRow("error_additional")
        << is05 << stage << QByteArray(R"({"extra":null})")
        << "(root): Object contains a property that could not be validated";
    // transport_file may be left out, but once it is there it needs both of its members.
    QTest::newRow("error_required")
        << is05 << stage << QByteArray(R"({"transport_file":{"data":null}})")
        << "/transport_file: Missing required property 'type'";
    // A well-formed UUID but for its capitals: the pattern takes lowercase hex digits only.
    QTest::newRow("error_pattern")
        << is05 << stage << QByteArray(R"({"sender_id":"6D7F0A50-0000-4000-8000-000000000000"})")
        << "/sender_id: Failed to match regex";
    QTest::newRow("error_enum") << is05 << stage
                                << QByteArray(R"({"activation":{"mode":"activate_later"}})")
                                << "/activation/mode: Failed to match against any enum values";
    QTest::newRow("error_ipv4_range")
        << is05 << stage << QByteArray(R"({"transport_params":[{"multicast_ip":"239.1.1.256"}]})")
        << "/transport_params/0/multicast_ip: Failed to match regex";
    // The address is valid up to the zone suffix %eth0, which the pattern does not allow.
    QTest::newRow("error_ipv6_zone")
        << is05 << stage << QByteArray(R"({"transport_params":[{"source_ip":"fe80::1%eth0"}]})")
        << "/transport_params/0/source_ip: Failed to match regex";
    // JSON has one number type, so the validator must tell 5004.5 from an integer by its value.
    QTest::newRow("error_integer")
        << is05 << stage << QByteArray(R"({"transport_params":[{"destination_port":5004.5}]})")
        << "/transport_params/0/destination_port: Value type not permitted";
    // One above the highest port, so this also catches a limit that is off by one.
    QTest::newRow("error_maximum")
        << is05 << stage << QByteArray(R"({"transport_params":[{"destination_port":65536}]})")
        << "/transport_params/0/destination_port: Expected number less than or equal to 65535";
    QTest::newRow("error_pointer_ref")
        << is05 << QStringLiteral("constraints-schema.json")
        << QByteArray(R"([{"source_ip":{},"destination_port":{"min":1},"rtp_enabled":{}}])")
        << "/0/destination_port: Object contains a property that could not be validated";
    // A bare string as the whole document, which parse() makes possible by its wrapping.
    QTest::newRow("error_one_of_none")
        << is05 << QStringLiteral("transporttype-response-schema.json")
        << QByteArray(R"("urn:x-nmos:transport:carrier-pigeon")")
        << "(root): Failed to match against any enum values";
    // Two elements, so that the minimum length tested in the next row is met and only the
    // repetition is wrong.
    QTest::newRow("error_unique_items")
        << is05 << QStringLiteral("connectionapi-single.json")
        << QByteArray(R"(["senders/","senders/"])")
        << "(root): Elements at indexes #0 and #1 violate uniqueness";
    QTest::newRow("error_min_items")
        << is05 << QStringLiteral("connectionapi-single.json") << QByteArray(R"(["senders/"])")
        << "(root): Array should contain no fewer than 2 elements";
    QTest::newRow("is04_flow_sdianc")
        << is04Schemas << QStringLiteral("flow.json")
        << QByteArray(
               R"({"id":"6d7f0a50-0000-4000-8000-000000000000","version":"1:0",)"
               R"("label":"","description":"","tags":{},"format":"urn:x-nmos:format:data",)"
               R"("media_type":"video/smpte291","source_id":"6d7f0a50-0000-4000-8000-000000000001",)"
               R"("device_id":"6d7f0a50-0000-4000-8000-000000000002","parents":[]})")
        << QString();
    // The same document as in the row above, which flow.json accepts. Here flow_data.json by
    // itself must refuse it, because its "not" rules out this media type.
    QTest::newRow("error_is04_not")
        << is04Schemas << QStringLiteral("flow_data.json")
        << QByteArray(
               R"({"id":"6d7f0a50-0000-4000-8000-000000000000","version":"1:0",)"
               R"("label":"","description":"","tags":{},"format":"urn:x-nmos:format:data",)"
               R"("media_type":"video/smpte291","source_id":"6d7f0a50-0000-4000-8000-000000000001",)"
               R"("device_id":"6d7f0a50-0000-4000-8000-000000000002","parents":[]})")
        << "/media_type: Target should not validate against schema specified in 'not'";
}

// Each row gets a validator of its own, so no verdict can depend on schemas loaded for an earlier
// row.
void tst_SchemaValidator::verdicts()
{
    QFETCH(QString, directory);
    QFETCH(QString, schema);
    QFETCH(QByteArray, json);
    QFETCH(QString, error);

    const QString found = SchemaValidator(directory).validate(parse(json), schema);
    if (error.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(error), qPrintable(found));
}

// A schema that cannot be found must give an error, both when named directly and when an inline
// schema refers to it; otherwise any value would pass unchecked.
void tst_SchemaValidator::missingSchemaIsAnError()
{
    const SchemaValidator validator(is05SchemaDirectory());
    QVERIFY(!validator.validate(QJsonValue(true), QStringLiteral("no-such-schema.json")).isEmpty());
    const QJsonObject brokenRef {{"$ref", "no-such-schema.json"}};
    QVERIFY(!validator.validate(QJsonValue(true), brokenRef).isEmpty());
}

// Inline schemas are kept parsed: each value must still meet the schema it is given, also
// once more of them have come than are kept.
void tst_SchemaValidator::inlineSchemasKeptApart()
{
    const SchemaValidator validator(is05SchemaDirectory());
    // Makes schemas that differ in one number only: atMost(5) accepts 5 and refuses 6.
    const auto atMost = [](int limit) {
        return QJsonObject {{"type", "integer"}, {"maximum", limit}};
    };
    // Ten more than the validator keeps, so it cannot hold all of them at once.
    const int schemas = int(SchemaValidator::maxInlineSchemas) + 10;
    // The second round brings back schemas that may have been dropped in the meantime, next to
    // others still kept.
    for (int round = 0; round < 2; ++round) {
        for (int limit = 0; limit < schemas; ++limit) {
            // The two checks pin down the exact schema. If atMost(4) were used in place of
            // atMost(5), 5 would be refused; with atMost(6), 6 would be accepted.
            QVERIFY(validator.validate(QJsonValue(limit), atMost(limit)).isEmpty());
            QVERIFY2(!validator.validate(QJsonValue(limit + 1), atMost(limit)).isEmpty(),
                     qPrintable(QString::number(limit)));
        }
    }
    // Asked twice on purpose: a schema that failed to load must not be kept as a usable one and
    // let the second call pass.
    const QJsonObject brokenRef {{"$ref", "no-such-schema.json"}};
    QVERIFY(!validator.validate(QJsonValue(true), brokenRef).isEmpty());
    QVERIFY(!validator.validate(QJsonValue(true), brokenRef).isEmpty());
}

QTEST_MAIN(tst_SchemaValidator)
#include "tst_schemavalidator.moc"
