/*
 * Compares readResourcePage, which reads the bytes of a JSON array straight into trimmed
 * resources, with a second reading of the same text through QJsonDocument. Well-formed texts must
 * give equal ids, resources and entry counts; malformed ones must give no array and no resources.
 * The last test cuts one valid page at each possible length, to show that a partial page leaves
 * nothing behind.
 */
#include "nmos/queryresourcefields.h"
#include "nmos/resourcepage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

const QLatin1String groupHint("urn:x-nmos:tag:grouphint/v1.0");

// The kept fields as read from the whole document: of the tags only the group hints.
QJsonObject keptFieldsOf(QueryResourceType type, const QJsonObject &resource)
{
    // Built from the fully parsed object, so the expectation does not depend on the reader under
    // test.
    QJsonObject kept;
    for (const QLatin1String &field : queryResourceFieldNames(type)) {
        const auto value = resource.constFind(field);
        // An absent field stays absent: QJsonObject tells a missing member from one that is null,
        // and the comparison would fail on the difference.
        if (value == resource.constEnd())
            continue;
        // Tags are cut down to one member or dropped. A tags value that is no object, such as the
        // [] of s3, turns into an empty object here and is dropped like tags without the hint.
        if (field != QLatin1String("tags"))
            kept.insert(field, *value);
        else if (value->toObject().contains(groupHint))
            kept.insert(field, QJsonObject {{groupHint, value->toObject().value(groupHint)}});
    }
    return kept;
}

} // namespace

class tst_ResourcePage : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheDocumentHolds_data();
    void readsWhatTheDocumentHolds();
    void refusesWhatIsNoJsonArray_data();
    void refusesWhatIsNoJsonArray();
    void refusesAPageCutOffAnywhere();
};

void tst_ResourcePage::readsWhatTheDocumentHolds_data()
{
    QTest::addColumn<QueryResourceType>("type");
    QTest::addColumn<QByteArray>("text");
    // Written by hand for each row, not derived from the text, so it has to be kept in step when a
    // row's entries change.
    QTest::addColumn<int>("unreadable");

    // Whitespace before, inside and after the brackets must not stop an empty array from being an
    // array.
    QTest::newRow("empty") << QueryResourceType::Senders << QByteArray(" [ ] ") << 0;
    QTest::newRow("node_endpoints_and_skipped_fields")
        << QueryResourceType::Nodes
        << QByteArray(R"([{"caps":{},"clocks":[{"name":"clk0","locked":true}],"label":"n1",)"
                      R"("api":{"versions":["v1.3"],"endpoints":[{"host":"10.0.0.1","port":80,)"
                      R"("protocol":"http","authorization":false}]},"id":"n-1","version":"1:2",)"
                      R"("hostname":"h1","tags":{"a":[1,-2.5e3,0.25,null,false]}}])")
        << 0;
    // Holds the four whitespace characters JSON allows between tokens: space, tab, line feed and
    // carriage return.
    QTest::newRow("device_controls")
        << QueryResourceType::Devices
        << QByteArray("[\n\t{\"id\": \"d\", \"node_id\": \"n\", \"controls\": [{\"type\": "
                      "\"urn:x-nmos:control:sr-ctrl/v1.1\", \"href\": \"http://h/\"}]}\r\n]")
        << 0;
    QTest::newRow("group_hints_alone_of_the_tags")
        << QueryResourceType::Senders
        << QByteArray(
               R"([{"id":"s1","tags":{"x:site":["A"],"urn:x-nmos:tag:grouphint/v1.0":)"
               R"(["Cam:Video"]}},{"id":"s2","tags":{"x:site":["B"]}},{"id":"s3","tags":[]}])")
        << 0;
    // Escapes in kept and skipped texts and in keys; a key that an escape spells is the key.
    QTest::newRow("escapes")
        << QueryResourceType::Senders
        << QByteArray(R"([{"id":"s\"1\\","label":"Caf\u00e9 \ud83d\ude00 \/\b\f\n\r\t",)"
                      R"("description":"\"}]","flow_\u0069d":"f","manifest_href":"é"}])")
        << 0;
    // A kept field keeps its JSON type, whatever type it ought to have: 12 stays a number and null
    // stays a present member.
    QTest::newRow("numbers_and_literals_kept")
        << QueryResourceType::Receivers
        << QByteArray(R"([{"id":"r","label":12,"format":true,"device_id":null,"version":-0.5E+2}])")
        << 0;
    // The last of several members of one name counts, as QJsonDocument has it.
    QTest::newRow("duplicate_member")
        << QueryResourceType::Flows << QByteArray(R"([{"id":"f","format":"a","format":"b"}])") << 0;
    // Eight entries, of which only {"id":"ok"} is an object with a non-empty text as id. The other
    // seven make up the unreadable count.
    QTest::newRow("entries_without_object_or_id")
        << QueryResourceType::Senders
        << QByteArray(R"([1,"x",[],{"id":7},{"label":"no id"},{"id":""},{"id":"ok"},null])") << 7;
}

void tst_ResourcePage::readsWhatTheDocumentHolds()
{
    QFETCH(QueryResourceType, type);
    QFETCH(QByteArray, text);
    QFETCH(int, unreadable);
    QJsonParseError error;
    const QJsonArray document = QJsonDocument::fromJson(text, &error).array();
    // A failed parse would give an empty array to compare with, so a mistake in a row's text has
    // to show here first.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVector<QJsonObject> expected;
    QVector<QString> ids;
    for (const QJsonValue &value : document) {
        // For an entry that is no object, toObject() gives an empty object and the id is
        // undefined, so the isString() test below covers that case too.
        const QJsonValue id = value.toObject().value(QLatin1String("id"));
        if (id.isString() && !id.toString().isEmpty()) {
            expected.append(keptFieldsOf(type, value.toObject()));
            ids.append(id.toString());
        }
    }

    const ResourcePage page = readResourcePage(text, type);
    QVERIFY(page.isArray);
    // The size counts all entries of the array, unreadable ones included: 8 in the last row,
    // though only one resource is returned.
    QCOMPARE(page.size, document.size());
    QCOMPARE(page.unreadable, unreadable);
    // Ids and resources are both in document order, so the same index in the two vectors means the
    // same entry.
    QCOMPARE(page.ids, ids);
    QCOMPARE(page.resources, expected);
}

// Strict RFC 8259 throughout, where QJsonDocument lets a bare fraction, an unknown escape
// and a raw tab pass.
void tst_ResourcePage::refusesWhatIsNoJsonArray_data()
{
    // There is no column for an expected result, since all rows must be refused in the same way.
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("object") << QByteArray(R"({"id":"x"})");
    QTest::newRow("html") << QByteArray("<html>");
    QTest::newRow("unclosed") << QByteArray(R"([{"id":"x"})");
    // The array itself is complete here and in the next row; what follows it makes the text
    // invalid.
    QTest::newRow("trailing_text") << QByteArray(R"([{"id":"x"}] x)");
    QTest::newRow("two_arrays") << QByteArray("[][]");
    QTest::newRow("trailing_comma") << QByteArray(R"([{"id":"x"},])");
    QTest::newRow("trailing_comma_in_object") << QByteArray(R"([{"id":"x",}])");
    QTest::newRow("trailing_comma_in_skipped") << QByteArray(R"([{"id":"x","tags":[1,]}])");
    QTest::newRow("member_without_colon") << QByteArray(R"([{"id" "x"}])");
    QTest::newRow("key_not_text") << QByteArray(R"([{id:"x"}])");
    QTest::newRow("leading_zero") << QByteArray(R"([{"id":"x","n":01}])");
    QTest::newRow("bare_fraction") << QByteArray(R"([{"id":"x","n":1.}])");
    QTest::newRow("bare_exponent") << QByteArray(R"([{"id":"x","label":1e}])");
    QTest::newRow("lone_minus") << QByteArray(R"([-])");
    QTest::newRow("misspelt_literal") << QByteArray(R"([{"id":"x","n":tru}])");
    QTest::newRow("unknown_escape") << QByteArray(R"([{"id":"x\q"}])");
    QTest::newRow("short_unicode_escape") << QByteArray(R"([{"id":"x\u12"}])");
    // An ordinary literal, so that \t is a real tab byte in the text. In a raw string it would be
    // a valid JSON escape.
    QTest::newRow("raw_control_character") << QByteArray("[{\"id\":\"x\ty\"}]");
    // The byte 0xff occurs in no UTF-8 sequence.
    QTest::newRow("not_utf8") << QByteArray("[{\"id\":\"x\xff\"}]");
    QTest::newRow("unterminated_text") << QByteArray(R"([{"id":"x)");
    QTest::newRow("unclosed_kept_object") << QByteArray(R"([{"id":"x","api":{"endpoints":[]})");
    // The 2000 opening brackets are matched by 2000 closing ones, so nothing but the depth can be
    // the reason for the refusal.
    QTest::newRow("too_deep") << QByteArray("[{\"id\":\"x\",\"tags\":" + QByteArray(2000, '[')
                                            + QByteArray(2000, ']') + "}]");
}

void tst_ResourcePage::refusesWhatIsNoJsonArray()
{
    QFETCH(QByteArray, text);
    const ResourcePage page = readResourcePage(text, QueryResourceType::Nodes);
    QVERIFY(!page.isArray);
    QVERIFY(page.resources.isEmpty());
}

// Read entry by entry, a page cut off after some whole entries still gives none of them.
void tst_ResourcePage::refusesAPageCutOffAnywhere()
{
    const QByteArray text = R"([{"id":"s1","label":"a","tags":{"x":[1,{"y":null}]}}, "x",)"
                            R"( {"id":"s2","subscription":{"receiver_id":null,"active":false}}])";
    // Proves the uncut text valid, so that the refusals below come from the cut alone. Two of its
    // three entries have an id; the bare "x" gives no resource.
    QCOMPARE(readResourcePage(text, QueryResourceType::Senders).resources.size(), 2);
    // Runs from the empty text to the one that lacks just the final bracket, where both resources
    // have already been read whole.
    for (int size = 0; size < text.size(); ++size) {
        const ResourcePage page = readResourcePage(text.left(size), QueryResourceType::Senders);
        QVERIFY2(!page.isArray, text.left(size).constData());
        // The ids and the size must be cleared along with the resources, or a caller could take
        // the entries before the cut for a short page.
        QVERIFY(page.resources.isEmpty() && page.ids.isEmpty() && page.size == 0);
    }
}

QTEST_GUILESS_MAIN(tst_ResourcePage)
#include "tst_resourcepage.moc"
