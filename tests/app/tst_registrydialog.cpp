/*
 * Runs RegistryDialog through one choice per data row: discovery or a typed URL, accepted or
 * refused by the callback. The test sets the widgets, calls accept() and compares what the
 * callback was given, the error shown and whether the dialog closed. An expected error decides the
 * last two: with one the dialog stays open, without one it is accepted.
 */
#include "app/registrydialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The dialog hands its choice to the window and stays open with the reason when refused.
class tst_RegistryDialog : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void tst_RegistryDialog::choice_data()
{
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QStringList>("applied");
    QTest::addColumn<QString>("error"); // empty: the dialog was accepted

    QTest::newRow("url_trimmed") << false << " http://10.0.0.9/x-nmos/query/v1.3 " << false
                                 << QStringList {"http://10.0.0.9/x-nmos/query/v1.3"} << "";
    // The empty string is how discovery is passed on; the URL still in the field must not leak
    // through.
    QTest::newRow("discovery_ignores_url")
        << true << "http://10.0.0.9" << false << QStringList {""} << "";
    QTest::newRow("error_refused") << false << "ftp://10.0.0.9" << true
                                   << QStringList {"ftp://10.0.0.9"} << "refused: ftp://10.0.0.9";
    // Blanks trim to nothing, so the dialog refuses by itself with its own message and the
    // callback is not called: the list stays empty.
    QTest::newRow("error_empty_url")
        << false << "  " << false << QStringList()
        << "Enter the registry's Query API URL, or choose \"Use discovery\".";
}

void tst_RegistryDialog::choice()
{
    QFETCH(bool, discovery);
    QFETCH(QString, typed);
    QFETCH(bool, refuse);
    QFETCH(QStringList, applied);
    QFETCH(QString, error);

    QStringList calls;
    RegistryDialog dialog(QStringLiteral("http://10.0.0.1"),
                          [&](const QString &url, QString *errorText) {
                              calls.append(url);
                              // The callback reports a refusal in two ways, by returning false and
                              // by filling errorText, which the dialog shows as it is.
                              if (refuse)
                                  *errorText = QStringLiteral("refused: ") + url;
                              return !refuse;
                          });
    // Needed for the checks below: a child's isVisible() is false as long as its window is not
    // shown.
    dialog.show();
    auto *box = dialog.findChild<QCheckBox *>("useDiscoveryBox");
    auto *edit = dialog.findChild<QLineEdit *>("registryUrlEdit");
    QVERIFY(!box->isChecked());
    box->setChecked(discovery);
    QCOMPARE(edit->isEnabled(), !discovery);
    edit->setText(typed);
    dialog.accept();

    QCOMPARE(calls, applied);
    auto *label = dialog.findChild<QLabel *>("registryError");
    // A hidden label counts as no error, whatever text it holds.
    QCOMPARE(label->isVisible() ? label->text() : QString(), error);
    QCOMPARE(dialog.result() == QDialog::Accepted, error.isEmpty());
    QCOMPARE(dialog.isVisible(), !error.isEmpty());
}

QTEST_MAIN(tst_RegistryDialog)
#include "tst_registrydialog.moc"
