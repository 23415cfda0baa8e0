/*
 * Checks when the application asks the update library for a newer version and what it does with
 * the answer. initTestCase swaps the clock, the library query and the URL opener in the
 * process-wide UpdateCheckEnvironment for fakes, and cleanupTestCase puts the real ones back. A
 * test programs the global library and stores a LastUpdateTime, then either runs UpdateCheck
 * directly or builds a MainWindow, which runs the check while it is being constructed. The outcome
 * is read from the fake's call count, the stored settings and the list of opened URLs, so init has
 * to reset these three before each test and data row.
 */
#include "app/updatecheck.h"

#include "app/mainwindow.h"
#include "support/modalcapture.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QtTest>

#include <limits>

namespace {

// A day number: the data rows add and subtract whole days. It is unsigned, so it must stay above
// the largest number of days that a test subtracts, which is 30.
constexpr quint64 today = 20000;

// Every call builds a new QSettings on the same location. Qt shares the values between such
// objects within a process, so what one writes the next one reads without a sync. QSettings cannot
// be copied, so the return by value relies on the guaranteed elision of C++17.
QSettings store()
{
    return QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck"));
}

// The update library as the tests program it; it owns the texts it hands out.
struct FakeLibrary
{
    // What the query returns. 1 makes the check offer a version; noOfferNoMessage_data holds
    // values that do not.
    int result = 0;
    QByteArray version;
    QByteArray download;
    // A flag of its own, because data() of a null QByteArray still points at an empty string and
    // could not stand for a null address.
    bool downloadNull = false;

    int calls = 0;
    QByteArray appName;
    QList<int> versionNumbers;
};
// Global because fakeQuery is a free function with no object to carry its state.
FakeLibrary library;

// Fills in both texts whatever result says, so a test can tell whether the caller looks at the
// result first. The pointers lead into library's byte arrays and hold until those are changed or
// init replaces library.
int fakeQuery(const char *appName, int major, int minor, int build, char **newestVersion,
              char **downloadUrl, void **)
{
    ++library.calls;
    library.appName = appName;
    library.versionNumbers = {major, minor, build};
    *newestVersion = library.version.data();
    *downloadUrl = library.downloadNull ? nullptr : library.download.data();
    return library.result;
}

} // namespace

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void firstRunOnlyStartsTheClock();
    void due_data();
    void due();
    void offer_data();
    void offer();
    void offerValue();
    void noOfferNoMessage_data();
    void noOfferNoMessage();

private:
    // A copy of the real environment, not a reference, so it keeps the original functions while
    // the fakes are installed.
    UpdateCheckEnvironment system;
    // The addresses handed to openUrl since the last init, in order.
    QList<QUrl> opened;
};

void tst_UpdateCheck::initTestCase()
{
    // The copy has to come before the assignments below, or cleanupTestCase would restore the
    // fakes.
    system = UpdateCheckEnvironment::current();
    UpdateCheckEnvironment &environment = UpdateCheckEnvironment::current();
    environment.today = [] { return today; };
    environment.queryAppVersion = fakeQuery;
    environment.openUrl = [this](const QUrl &url) { opened.append(url); };
}

void tst_UpdateCheck::init()
{
    // Without a stored LastUpdateTime the next check counts as a first run, so tests that want a
    // query must store one themselves.
    store().clear();
    library = FakeLibrary();
    opened.clear();
}

void tst_UpdateCheck::cleanupTestCase()
{
    UpdateCheckEnvironment::current() = system;
}

void tst_UpdateCheck::firstRunOnlyStartsTheClock()
{
    // The library would offer a version if it were asked, so a run without an offer and without a
    // call shows that the first run merely stores today.
    library.result = 1;
    QSettings settings = store();
    QVERIFY(!UpdateCheck(settings).run());
    QCOMPARE(library.calls, 0);
    QVERIFY(store().contains("LastUpdateTime"));
    QCOMPARE(store().value("LastUpdateTime").toULongLong(), today);
}

void tst_UpdateCheck::due_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("asks");

    QTest::newRow("seven_days_ago") << QVariant(today - 7) << true;
    QTest::newRow("long_ago") << QVariant(quint64(0)) << true;
    // Text that is no number counts as due and is then overwritten with today, so a damaged
    // setting cannot stop the checks for good.
    QTest::newRow("not_a_number") << QVariant("last week") << true;
    QTest::newRow("six_days_ago") << QVariant(today - 6) << false;
    QTest::newRow("today") << QVariant(today) << false;
    // The stored day is 20003. An unsigned 20000 - 20003 would wrap to a huge number and look long
    // overdue.
    QTest::newRow("clock_set_back") << QVariant(today + 3) << false;
    // Guards the sum as well as the difference: this value plus 7 wraps round to 4, which would
    // look like a day long past.
    QTest::newRow("top_of_range") << QVariant(std::numeric_limits<quint64>::max() - 2) << false;
}

void tst_UpdateCheck::due()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, asks);
    store().setValue("LastUpdateTime", stored);

    QSettings settings = store();
    // library.result is still 0 here, so run gives no offer in either case; the call count tells a
    // due check from one that is not.
    QVERIFY(!UpdateCheck(settings).run());
    QCOMPARE(library.calls, asks ? 1 : 0);
    // The stamp moves to today if the library was asked. Otherwise it stays as stored, even when
    // it lies in the future.
    QCOMPARE(store().value("LastUpdateTime"), asks ? QVariant(today) : stored);
    if (asks) {
        QCOMPARE(library.appName, QByteArray("velmorapatchdeck"));
        QCOMPARE(library.versionNumbers, QList<int>({8, 0, 180}));
    }
}

void tst_UpdateCheck::offer_data()
{
    QTest::addColumn<QByteArray>("download");
    QTest::addColumn<QString>("answer"); // a button's text, or "Escape"
    QTest::addColumn<bool>("opens");

    const QByteArray page = "https://www.velmora.example/downloads/patchdeck";
    QTest::newRow("download") << page << "Download" << true;
    QTest::newRow("download_http")
        << QByteArray("http://www.velmora.example/dl") << "Download" << true;
    QTest::newRow("later") << page << "Later" << false;
    QTest::newRow("escape") << page << "Escape" << false;
    // In this row and those after it the user does press Download, yet nothing may be opened: the
    // address must be a strictly valid http or https URL.
    QTest::newRow("unsafe_file") << QByteArray("file:///etc/passwd") << "Download" << false;
    QTest::newRow("unsafe_program_scheme")
        << QByteArray("smb://server/share/setup.exe") << "Download" << false;
    QTest::newRow("unsafe_script") << QByteArray("javascript:alert(1)") << "Download" << false;
    QTest::newRow("error_not_a_strict_url")
        << QByteArray("https://www.velmora.example/dl page") << "Download" << false;
    // QUrl takes the drive letter for a scheme, so this parses as a URL with the scheme "c".
    QTest::newRow("unsafe_relative_path") << QByteArray("C:/Temp/setup.exe") << "Download" << false;
    // offer() turns an empty address into a null pointer from the library.
    QTest::newRow("no_address") << QByteArray() << "Download" << false;
}

void tst_UpdateCheck::offer()
{
    QFETCH(QByteArray, download);
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    store().setValue("LastUpdateTime", today - 7);
    library.result = 1;
    library.version = "8.1.0";
    library.download = download;
    library.downloadNull = download.isEmpty();

    QStringList buttons;
    // Has to be in place before the window below is built: the message box runs inside the
    // MainWindow constructor and would otherwise wait for a user.
    ModalCapture modals({[&](QDialog *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons()) {
            // Text and role are recorded together, and the loop goes on after the click, so both
            // buttons are listed whichever one is the answer.
            buttons.append(button->text() + '/' + QString::number(box->buttonRole(button)));
            if (button->text() == answer)
                button->click();
        }
        // No button bears this text, so the loop above has clicked nothing and the key alone
        // closes the box.
        if (answer == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
    }});
    MainWindow window;

    QCOMPARE(modals.seen().size(), 1);
    const ModalRecord &offer = modals.seen().first();
    QCOMPARE(offer.kind, QStringLiteral("information"));
    QCOMPARE(offer.title, QStringLiteral("VelmoraPatchdeck"));
    QCOMPARE(offer.text.split('\n'),
             QStringList({"A new version is available.", "Version: 8.1.0 ",
                          "Would you like to download now?"}));
    // Sorted so that the order in which the box keeps its buttons does not matter.
    buttons.sort();
    QCOMPARE(buttons,
             QStringList({QStringLiteral("Download/%1").arg(QMessageBox::AcceptRole),
                          QStringLiteral("Later/%1").arg(QMessageBox::RejectRole)}));
    QCOMPARE(opened, opens ? QList<QUrl> {QUrl(QString::fromUtf8(download))} : QList<QUrl> {});
    // The stamp moves whatever the user answered, so "Later" also puts off the next question.
    QCOMPARE(store().value("LastUpdateTime").toULongLong(), today);
}

// Runs the check without a window, to see the offer itself: a null address from the library
// becomes an empty downloadUrl, and download() then opens nothing.
void tst_UpdateCheck::offerValue()
{
    store().setValue("LastUpdateTime", today - 7);
    library.result = 1;
    library.version = "8.1.0";
    library.downloadNull = true;

    QSettings settings = store();
    UpdateCheck check(settings);
    const std::optional<UpdateCheck::Offer> offer = check.run();

    QVERIFY(offer);
    QCOMPARE(offer->version, QStringLiteral("8.1.0"));
    QCOMPARE(offer->downloadUrl, QString());
    check.download(*offer);
    QVERIFY(opened.isEmpty());
}

void tst_UpdateCheck::noOfferNoMessage_data()
{
    QTest::addColumn<int>("result");
    QTest::newRow("nothing_newer") << 0;
    QTest::newRow("library_error") << -1;
    QTest::newRow("other_value") << 2;
}

// The library hands out a version and an address in each row, so the result alone must suppress
// the offer. The stamp moves even after -1, so a failed query is not repeated at the next start.
void tst_UpdateCheck::noOfferNoMessage()
{
    QFETCH(int, result);
    store().setValue("LastUpdateTime", today - 30);
    library.result = result;
    library.version = "9.0.0";
    library.download = "https://www.velmora.example/downloads/patchdeck";

    QSettings settings = store();
    QVERIFY(!UpdateCheck(settings).run());
    QCOMPARE(library.calls, 1);
    QVERIFY(opened.isEmpty());
    QCOMPARE(store().value("LastUpdateTime").toULongLong(), today);
}

// Sets up an application object, which the widgets in offer() need.
QTEST_MAIN(tst_UpdateCheck)
#include "tst_updatecheck.moc"
