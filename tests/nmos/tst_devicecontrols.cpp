/*
 * Feeds JSON arrays of device controls to the free function connectionControlOf and checks which
 * connection endpoint, if any, it picks. The data function fills a table of input arrays with the
 * expected kind, href and version, and QtTest runs the test slot once per row. The rows share no
 * state, so their order doesn't matter.
 */
#include "nmos/devicecontrols.h"

#include <QJsonDocument>
#include <QtTest>

// QtTest stores table cells by meta-type, so the enum has to be known to that system before it can
// be a column.
Q_DECLARE_METATYPE(ConnectionControl::Kind)

class tst_DeviceControls : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the table by the _data suffix, so the two slots must be renamed together.
    void connectionControlOf_data();
    void connectionControlOf();
};

void tst_DeviceControls::connectionControlOf_data()
{
    using Kind = ConnectionControl::Kind;
    QTest::addColumn<QByteArray>("controls");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("version");

    // A bare object without brackets, so that rows can join several into one array. The line break
    // inside the raw string is plain JSON whitespace.
    const QByteArray v11 = R"({"type":"urn:x-nmos:control:sr-ctrl/v1.1",
                              "href":"http://10.0.0.5:3215/x-nmos/connection/v1.1/"})";
    const QByteArray v10 = R"({"type":"urn:x-nmos:control:sr-ctrl/v1.0",
                              "href":"http://10.0.0.5:3215/x-nmos/connection/v1.0"})";
    QTest::newRow("v1.1") << "[" + v11 + "]" << Kind::Named
                          << "http://10.0.0.5:3215/x-nmos/connection/v1.1/"
                          << "v1.1";
    QTest::newRow("v1.0_kept_without_slash")
        << "[" + v10 + "]" << Kind::Named << "http://10.0.0.5:3215/x-nmos/connection/v1.0"
        << "v1.0";
    // The lower version stands first, so code that took the first match would return v1.0 and fail
    // here.
    QTest::newRow("highest_wins_in_any_order") << "[" + v10 + "," + v11 + "]" << Kind::Named
                                               << "http://10.0.0.5:3215/x-nmos/connection/v1.1/"
                                               << "v1.1";
    // Literals in the first column need the QByteArray wrapper, because QtTest turns a streamed
    // char literal into a QString, which suits the href and version columns but not this one.
    QTest::newRow("https") << QByteArray(R"([{"type":"urn:x-nmos:control:sr-ctrl/v1.1",
                                             "href":"https://cam-1.studio.example/x-nmos/connection/v1.1/"}])")
                           << Kind::Named << "https://cam-1.studio.example/x-nmos/connection/v1.1/"
                           << "v1.1";
    QTest::newRow("bad_href_gives_way_to_lower_version")
        << "[" + v10 + R"(,{"type":"urn:x-nmos:control:sr-ctrl/v1.1","href":"file:///etc/passwd"}])"
        << Kind::Named << "http://10.0.0.5:3215/x-nmos/connection/v1.0"
        << "v1.0";
    // An empty list is a kind of its own, distinct from a list that has entries but none usable.
    QTest::newRow("no_controls") << QByteArray("[]") << Kind::Unnamed << QString() << QString();
    QTest::newRow("error_other_controls_only") << QByteArray(
        R"([{"type":"urn:x-manufacturer:control:generic","href":"http://10.0.0.5/"}])")
                                               << Kind::NotControllable << QString() << QString();
    QTest::newRow("error_unknown_version")
        << QByteArray(R"([{"type":"urn:x-nmos:control:sr-ctrl/v2.0","href":"http://10.0.0.5/"}])")
        << Kind::NotControllable << QString() << QString();
    QTest::newRow("error_file_href")
        << QByteArray(R"([{"type":"urn:x-nmos:control:sr-ctrl/v1.1","href":"file:///etc/passwd"}])")
        << Kind::NotControllable << QString() << QString();
    QTest::newRow("error_no_host")
        << QByteArray(R"([{"type":"urn:x-nmos:control:sr-ctrl/v1.1","href":"http:///x"}])")
        << Kind::NotControllable << QString() << QString();
    QTest::newRow("error_href_not_text")
        << QByteArray(R"([{"type":"urn:x-nmos:control:sr-ctrl/v1.1","href":7}])")
        << Kind::NotControllable << QString() << QString();
}

void tst_DeviceControls::connectionControlOf()
{
    QFETCH(QByteArray, controls);
    QFETCH(ConnectionControl::Kind, kind);
    QFETCH(QString, href);
    QFETCH(QString, version);

    // A typo in a row's JSON gives a null document, whose array() is empty and would pass for the
    // no_controls case; the check below stops that.
    const QJsonDocument document = QJsonDocument::fromJson(controls);
    QVERIFY(document.isArray());
    // The leading :: is needed because the slot of the same name hides the free function.
    const ConnectionControl control = ::connectionControlOf(document.array());
    QCOMPARE(control.kind, kind);
    QCOMPARE(control.href.toString(), href);
    QCOMPARE(control.version, version);
    // Only a device that cannot be patched carries a reason, and it always does.
    QCOMPARE(control.problem.isEmpty(), kind != ConnectionControl::Kind::NotControllable);
}

QTEST_GUILESS_MAIN(tst_DeviceControls)
#include "tst_devicecontrols.moc"
