/*
 * Tests the schema helper in both directions: the example replies in one table must give no error
 * text, and the documents in the other must give some. QtTest runs each test slot once per row of
 * the _data slot with the same name, so the names in QFETCH must match the columns added there.
 */
#include "support/schemacheck.h"

#include <QFile>
#include <QtTest>

// The fixture's validator must accept the official examples and reject broken documents,
// or every schema assertion built on it means nothing.
class tst_SchemaCheck : public QObject
{
    Q_OBJECT

private slots:
    void officialExamples_data();
    void officialExamples();
    void rejects_data();
    void rejects();
};

void tst_SchemaCheck::officialExamples_data()
{
    QTest::addColumn<QString>("example");
    QTest::addColumn<QString>("schema");
    QTest::newRow("senders") << "nodeapi-senders-get-200.json"
                             << "senders.json";
    QTest::newRow("receivers") << "nodeapi-receivers-get-200.json"
                               << "receivers.json";
    QTest::newRow("flows") << "nodeapi-flows-get-200.json"
                           << "flows.json";
    QTest::newRow("devices") << "nodeapi-devices-get-200.json"
                             << "devices.json";
    // The one row whose schema is not named after it: the self reply is checked against node.json.
    QTest::newRow("self") << "nodeapi-self-get-200.json"
                          << "node.json";
}

void tst_SchemaCheck::officialExamples()
{
    QFETCH(QString, example);
    QFETCH(QString, schema);
    QFile file(is04Example(example));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString errors = schemaErrors(file.readAll(), is04Schema(schema));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

void tst_SchemaCheck::rejects_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("schema");
    // The schema column holds the finished result of is05Schema() or is04Schema(), so rows for
    // both specifications can share one test.
    QTest::newRow("error_not_json") << QByteArray("{") << is05Schema("receiver-stage-schema.json");
    QTest::newRow("error_unknown_member")
        << QByteArray(R"({"bogus":1})") << is05Schema("receiver-stage-schema.json");
    QTest::newRow("error_bad_activation_mode") << QByteArray(R"({"activation":{"mode":"now"}})")
                                               << is05Schema("receiver-stage-schema.json");
    QTest::newRow("error_senders_not_array") << QByteArray("{}") << is04Schema("senders.json");
}

void tst_SchemaCheck::rejects()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, schema);
    // Only the presence of an error counts, not its wording. The lone "{" cannot be parsed, and
    // that too must come back as error text.
    QVERIFY(!schemaErrors(json, schema).isEmpty());
}

QTEST_MAIN(tst_SchemaCheck)
#include "tst_schemacheck.moc"
