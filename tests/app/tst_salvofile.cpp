/*
 * Checks the JSON form of salvos: SalvoFile::write followed by SalvoFile::read must give back
 * equal salvos, and a file that breaks a rule must be refused with a reason and the line it is on.
 * The refusal rows build their files from shared pieces whose line breaks fix the expected line
 * numbers, so a changed break in one piece shifts the numbers of the rows that use it.
 */
#include "app/salvofile.h"

#include <QtTest>

namespace {
const QString rx1 = QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001");
const QString rx2 = QStringLiteral("a1b2c3d4-0000-4000-8000-000000000002");
const QString tx1 = QStringLiteral("a1b2c3d4-0000-4000-8000-0000000000f1");
} // namespace

class tst_SalvoFile : public QObject
{
    Q_OBJECT

private slots:
    void writtenFileReadsBack();
    void refused_data();
    void refused();
};

void tst_SalvoFile::writtenFileReadsBack()
{
    // Covers a name with quotes that need escaping, a connected route, an off route with empty
    // sender fields, and a salvo without routes.
    const QList<Salvo> salvos = {
        {QStringLiteral("Studio A \"live\""),
         {{rx1, QStringLiteral("Monitor 1"), tx1, QStringLiteral("Camera 1")},
          {rx2, QStringLiteral("Monitor 2"), QString(), QString()}}},
        {QStringLiteral("Empty"), {}},
    };
    const QByteArray file = SalvoFile::write(salvos);
    QVERIFY(file.contains("\"version\": 1"));
    // An off route is written as null, not as an empty id.
    QVERIFY(file.contains("\"sender_id\": null"));

    const SalvoFile::ReadResult result = SalvoFile::read(file);
    QVERIFY2(result.ok(), qPrintable(result.errorText()));
    // Compares the whole list, so order, names, ids and labels all have to survive.
    QCOMPARE(result.salvos, salvos);
    QVERIFY(result.salvos.at(0).routes.at(1).isOff());
}

void tst_SalvoFile::refused_data()
{
    QTest::addColumn<QByteArray>("file");
    // Counted from 1, as shown to the user.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason"); // the start of the reason

    const QByteArray head = "{\n  \"version\": 1,\n  \"salvos\": [\n";
    const QByteArray good = "    {\"name\": \"A\", \"routes\": [\n"
                            "      {\"receiver_id\": \""
        + rx1.toLatin1()
        + "\", \"sender_id\": null}\n"
          "    ]}";
    QTest::newRow("syntax") << QByteArray("{\n  \"version\": 1,\n  \"salvos\": [\n    {,}\n  ]\n}")
                            << 4 << "not valid JSON";
    QTest::newRow("not_object") << QByteArray("[]") << 1 << "the file is not a JSON object";
    QTest::newRow("no_version") << QByteArray("{\"salvos\": []}") << 1
                                << "the file has no \"version\"";
    QTest::newRow("newer_version") << QByteArray("{\n\n  \"version\": 2, \"salvos\": []}") << 3
                                   << "version 2 is not supported";
    // "salvos" is there but is an object; it is reported like a missing list, though with its own
    // line.
    QTest::newRow("no_salvos") << QByteArray("{\"version\": 1,\n \"salvos\": {}}") << 2
                               << "the file has no \"salvos\" list";
    // A name of blanks counts as none, so the salvo is given by its position, 2, instead.
    QTest::newRow("unnamed_salvo")
        << head + good + ",\n    {\"name\": \" \", \"routes\": []}\n  ]\n}" << 7
        << "salvo 2 has no name";
    QTest::newRow("duplicate_name")
        << head + good + ",\n" + good + "\n  ]\n}" << 7 << "two salvos are named \"A\"";
    QTest::newRow("bad_receiver_id") << head
            + "    {\"name\": \"B\", \"routes\": [\n"
              "      {\"receiver_id\": \""
            + rx1.toLatin1()
            + "\", \"sender_id\": null},\n"
              "      {\"receiver_id\": \"../../etc\", \"sender_id\": null}\n"
              "    ]}\n  ]\n}" << 6 << "route 2 of salvo \"B\": \"receiver_id\" is not an NMOS id";
    // Off is written as null only; an empty string is refused and not read as off.
    QTest::newRow("bad_sender_id") << head
            + "    {\"name\": \"B\", \"routes\": [\n"
              "      {\"receiver_id\": \""
            + rx1.toLatin1()
            + "\", \"sender_id\": \"\"}\n"
              "    ]}\n  ]\n}" << 5 << "route 1 of salvo \"B\": \"sender_id\" is neither";
    QTest::newRow("receiver_twice")
        << head
            + "    {\"name\": \"B\", \"routes\": [\n"
              "      {\"receiver_id\": \""
            + rx1.toLatin1()
            + "\", \"sender_id\": null},\n"
              "      {\"receiver_id\": \""
            + rx1.toLatin1() + "\", \"sender_id\": \"" + tx1.toLatin1() + "\"}\n    ]}\n  ]\n}"
        << 6 << "route 2 of salvo \"B\": receiver " + rx1 + " is routed twice";
    // Labels may be left out, as the other rows do, but one that is given has to be text.
    QTest::newRow("label_not_text")
        << head
            + "    {\"name\": \"B\", \"routes\": [\n"
              "      {\"receiver_id\": \""
            + rx1.toLatin1() + "\", \"sender_id\": null, \"receiver_label\": 5}\n    ]}\n  ]\n}"
        << 5 << "route 1 of salvo \"B\": \"receiver_label\" is not text";
}

void tst_SalvoFile::refused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, reason);

    const SalvoFile::ReadResult result = SalvoFile::read(file);
    QVERIFY(!result.ok());
    // Refused whole: nothing of a file with a fault is taken.
    QVERIFY(result.salvos.isEmpty());
    // Only the start is compared, so a row may leave out the rest of a long reason.
    QVERIFY2(result.error.startsWith(reason), qPrintable(result.error));
    QCOMPARE(result.errorLine, line);
    QVERIFY(result.errorText().startsWith(QStringLiteral("Line %1: ").arg(line)));
}

QTEST_GUILESS_MAIN(tst_SalvoFile)
#include "tst_salvofile.moc"
