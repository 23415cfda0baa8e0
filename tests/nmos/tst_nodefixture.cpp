/*
 * Validates the lists of NodeFixture and the document from stagedReceiver() against the IS-04 and
 * IS-05 JSON schemas. Each test turns one document into JSON, hands it to schemaErrors() with the
 * matching schema, and passes when the returned text is empty. No fake node is started, as the
 * documents are taken straight from the helpers.
 */
#include "support/nodefixture.h"

#include "support/schemacheck.h"

#include <QJsonDocument>
#include <QtTest>

// The fake nodes serve these documents; they must stay what real nodes answer, or the tests
// built on them prove nothing about real nodes.
class tst_NodeFixture : public QObject
{
    Q_OBJECT

private slots:
    void listsMatchNodeApiSchemas_data();
    void listsMatchNodeApiSchemas();
    void stagedReceiverMatchesConnectionApiSchema_data();
    void stagedReceiverMatchesConnectionApiSchema();
};

void tst_NodeFixture::listsMatchNodeApiSchemas_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("droppedFormats");
    QTest::addColumn<QString>("list");

    // Two fixtures with five lists each, once as stored and once without audio and data, give 20
    // rows. Dropping formats edits the documents, so the result has to be validated again.
    for (const char *fixture : {"transmitter-node", "receiver-node"}) {
        for (const char *list : {"devices", "sources", "flows", "senders", "receivers"}) {
            QTest::addRow("%s_%s", fixture, list) << fixture << QStringList() << list;
            QTest::addRow("%s_video_only_%s", fixture, list)
                << fixture << QStringList {audioFormat, dataFormat} << list;
        }
    }
}

void tst_NodeFixture::listsMatchNodeApiSchemas()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, droppedFormats);
    QFETCH(QString, list);

    NodeFixture node(fixture);
    node.dropFormats(droppedFormats);
    const QJsonArray resources
        = node.document(QStringLiteral("192.0.2.10:80")).value(list).toArray();
    // The list name doubles as the schema's file name: devices is checked against devices.json.
    const QString errors = schemaErrors(QJsonDocument(resources).toJson(),
                                        is04Schema(list + QLatin1String(".json")));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

void tst_NodeFixture::stagedReceiverMatchesConnectionApiSchema_data()
{
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<QString>("sdp");
    // A receiver to which nothing has been staged has to satisfy the same response schema as a
    // staged one.
    QTest::newRow("nothing_staged") << QString() << QString();
    QTest::newRow("staged") << "5e000000-0000-4000-8000-000000000001"
                            << "v=0\r\ns=Cam1\r\n";
}

void tst_NodeFixture::stagedReceiverMatchesConnectionApiSchema()
{
    QFETCH(QString, senderId);
    QFETCH(QString, sdp);
    const QString errors
        = schemaErrors(stagedReceiver(senderId, sdp), is05Schema("receiver-response-schema.json"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

QTEST_MAIN(tst_NodeFixture)
#include "tst_nodefixture.moc"
