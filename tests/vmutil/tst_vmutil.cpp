/*
 * Checks the update query vmOSGetAppVersion() against feeds kept in files, at unusable paths and
 * on a local http server. The feed's location travels through an environment variable: a test sets
 * it, ask() makes the call for version 8.0.180 and returns the outcome as an Answer, and init()
 * clears the variable before the next row. A feed that is broken, unreachable or no newer has to
 * give 0, and where a warning is expected the test announces it before the call. Qt Test takes the
 * rows from the functions ending in _data.
 */
#include "vmutil/vmutil.h"

#include "httpserver.h"
#include "vmutil/feedsource.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

constexpr char feedVariable[] = "VELMORA_UPDATE_FEED";
const QByteArray download = "https://www.velmora.example/downloads/patchdeck";

QByteArray feed(const QByteArray &version)
{
    return "{\"version\": \"" + version + "\", \"download\": \"" + download + "\"}";
}

// One call as the application makes it, for version 8.0.180.
struct Answer
{
    // Neither 0 nor 1, the results the tests compare with, so an Answer that was not filled in
    // cannot pass for one.
    int result = -1;
    QByteArray version;
    QByteArray download;
    bool outputsNull = false;
};

Answer ask()
{
    // The outputs start as non-null junk, so that outputsNull proves the call itself cleared them;
    // starting from null would hide a call that leaves them untouched.
    char *version = reinterpret_cast<char *>(1);
    char *url = reinterpret_cast<char *>(1);
    void *context = reinterpret_cast<void *>(1);
    Answer answer;
    answer.result = vmOSGetAppVersion("velmorapatchdeck", 8, 0, 180, &version, &url, &context);
    answer.outputsNull = !version && !url;
    // With any other result the pointers may be null or still junk and must not be read. Assigning
    // to a QByteArray copies the text, so an Answer stays valid after a later call replaces the
    // texts.
    if (answer.result == 1) {
        answer.version = version;
        answer.download = url;
    }
    return answer;
}

} // namespace

class tst_VmUtil : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void feedFile_data();
    void feedFile();
    void fileUrl();
    void absentFeed_data();
    void absentFeed();
    void fifoFeed();
    void httpFeed_data();
    void httpFeed();
    void latestCallOwnsTheTexts();
    void nullArguments();

private:
    // Kept out of the slots section, since Qt Test would run a private slot as a test.
    void useFeedFile(const QByteArray &content);

    QTemporaryDir dir;
};

void tst_VmUtil::init()
{
    // Runs before each row as well as each test, so a location set by one row cannot reach a row
    // that expects none, such as "not_configured".
    qunsetenv(feedVariable);
}

void tst_VmUtil::cleanupTestCase()
{
    qunsetenv(feedVariable);
}

void tst_VmUtil::useFeedFile(const QByteArray &content)
{
    QFile file(dir.filePath(QStringLiteral("feed.json")));
    // Calls within a test rewrite the same file, so the old content has to go first.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    qputenv(feedVariable, file.fileName().toLocal8Bit());
}

void tst_VmUtil::feedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("warns");

    QTest::newRow("newer_build") << feed("8.0.181") << 1 << false;
    // The second part already decides, 1 against 0, although the third is absent.
    QTest::newRow("newer_minor_short") << feed("8.1") << 1 << false;
    QTest::newRow("newer_major") << feed("9") << 1 << false;
    QTest::newRow("newer_fourth_part") << feed("8.0.180.1") << 1 << false;
    // As text "1000" sorts before "180"; as numbers 1000 is the greater. The row with 99 is the
    // reverse case.
    QTest::newRow("newer_numerically_not_textually") << feed("8.0.1000") << 1 << false;
    QTest::newRow("equal") << feed("8.0.180") << 0 << false;
    QTest::newRow("equal_padded") << feed("8.0.180.0") << 0 << false;
    QTest::newRow("older_build") << feed("8.0.179") << 0 << false;
    QTest::newRow("older_numerically_not_textually") << feed("8.0.99") << 0 << false;
    QTest::newRow("older_major") << feed("7.99.999") << 0 << false;
    QTest::newRow("error_not_json") << QByteArray("{\"version\": ") << 0 << true;
    QTest::newRow("error_array") << QByteArray("[\"9.0.0\"]") << 0 << true;
    QTest::newRow("error_no_download") << QByteArray("{\"version\": \"9.0.0\"}") << 0 << true;
    QTest::newRow("error_version_number")
        << QByteArray("{\"version\": 9, \"download\": \"x\"}") << 0 << true;
    QTest::newRow("error_version_letters") << feed("9.x.1") << 0 << true;
    QTest::newRow("error_version_sign") << feed("8.+1.0") << 0 << true;
    QTest::newRow("error_version_empty_part") << feed("9..1") << 0 << true;
    QTest::newRow("error_version_suffix") << feed("9.0.0-beta") << 0 << true;
    // 99999999999 does not fit a 32-bit integer; it has to be refused as malformed instead of
    // wrapping round to some other number.
    QTest::newRow("error_version_too_large") << feed("8.99999999999") << 0 << true;
    QTest::newRow("error_version_leading_dot") << feed(".9") << 0 << true;
    QTest::newRow("error_empty_file") << QByteArray() << 0 << true;
}

void tst_VmUtil::feedFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, expected);
    QFETCH(bool, warns);
    useFeedFile(content);
    // ignoreMessage() does more than silence the warning: the test fails if no matching message
    // arrives. It has to be registered before the call.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Update feed malformed:"));

    const Answer answer = ask();
    QCOMPARE(answer.result, expected);
    if (expected == 1) {
        const QByteArray version = QJsonDocument::fromJson(content)["version"].toString().toUtf8();
        QCOMPARE(answer.version, version);
        QCOMPARE(answer.download, download);
    } else {
        QVERIFY(answer.outputsNull);
    }
}

void tst_VmUtil::fileUrl()
{
    useFeedFile(feed("8.2.0"));
    // Reads back the path that useFeedFile() just stored and replaces it with the same file's
    // file: URL, so both spellings are covered.
    qputenv(feedVariable, QUrl::fromLocalFile(qEnvironmentVariable(feedVariable)).toEncoded());
    QCOMPARE(ask().result, 1);
}

void tst_VmUtil::absentFeed_data()
{
    QTest::addColumn<QByteArray>("location"); // empty: the variable is not set
    QTest::addColumn<bool>("warns");
    QTest::newRow("not_configured") << QByteArray() << false;
    QTest::newRow("error_missing_file") << QByteArray("/nonexistent/feed.json") << true;
    QTest::newRow("error_directory") << QByteArray("/") << true;
    // Reading this device to its end would never finish, so the call has to give up by itself.
    QTest::newRow("error_device") << QByteArray("/dev/zero") << true;
}

void tst_VmUtil::absentFeed()
{
    QFETCH(QByteArray, location);
    QFETCH(bool, warns);
    if (!location.isEmpty())
        qputenv(feedVariable, location);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Update feed unreadable:"));
    const Answer answer = ask();
    QCOMPARE(answer.result, 0);
    QVERIFY(answer.outputsNull);
}

// Opening a FIFO for reading waits for a writer that never comes.
void tst_VmUtil::fifoFeed()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("feed.fifo")));
    QCOMPARE(mkfifo(path.constData(), 0600), 0);
    qputenv(feedVariable, path);
    // The pattern asks for the reason too, so a refusal on other grounds, such as a missing file,
    // does not pass.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Update feed unreadable:.*not a regular file"));
    QCOMPARE(ask().result, 0);
#else
    QSKIP("FIFOs are a Unix thing");
#endif
}

void tst_VmUtil::httpFeed_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("warning"); // the pattern after "Update feed "; empty: none

    // The replies that fail in transit or by size carry 9.0.0 where they carry a version, so
    // accepting one would give 1 instead of the expected 0.
    HttpResponse never = HttpResponse::json(feed("9.0.0"));
    never.delivery = HttpResponse::Delivery::NeverAnswer;
    HttpResponse cut = HttpResponse::json(feed("9.0.0"));
    cut.delivery = HttpResponse::Delivery::CloseMidReply;
    // Spaces after the object are still valid JSON, so the size alone has to cause the refusal.
    HttpResponse huge = HttpResponse::json(feed("9.0.0") + QByteArray(100 * 1024, ' '));
    HttpResponse endless = HttpResponse::json(QByteArray(4096, ' '));
    endless.delivery = HttpResponse::Delivery::EndlessChunked;

    QTest::newRow("newer") << HttpResponse::json(feed("8.1.0")) << 1 << "";
    QTest::newRow("equal") << HttpResponse::json(feed("8.0.180")) << 0 << "";
    QTest::newRow("older") << HttpResponse::json(feed("8.0.1")) << 0 << "";
    QTest::newRow("error_404") << HttpResponse::json(feed("9.0.0"), 404) << 0 << "unreadable:";
    QTest::newRow("error_html") << HttpResponse::text("<html></html>", 200, "text/html") << 0
                                << "malformed:";
    QTest::newRow("error_never_answers") << never << 0 << "unreadable:";
    // The warning column stays empty because httpFeed() registers a wider pattern for this
    // delivery itself.
    QTest::newRow("error_closed_mid_reply") << cut << 0 << "";
    QTest::newRow("error_too_large") << huge << 0 << "unreadable:";
    // Refused while reading: the deadline is not what ends it.
    QTest::newRow("error_endless") << endless << 0 << "unreadable:.*larger than";
}

void tst_VmUtil::httpFeed()
{
    QFETCH(HttpResponse, response);
    QFETCH(int, expected);
    QFETCH(QString, warning);

    QList<QByteArray> targets;
    // The handler uses targets and response by reference; both are declared before the server and
    // so outlive it.
    HttpServer server([&](const HttpRequest &request) {
        targets.append(request.method + ' ' + request.target);
        return response;
    });
    QVERIFY(server.listen(QHostAddress::LocalHost));
    qputenv(feedVariable,
            QByteArray("http://127.0.0.1:") + QByteArray::number(server.port())
                + "/updates/patchdeck.json");
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Update feed " + warning));
    // A reply cut short may surface as a network error or as a truncated document.
    if (response.delivery == HttpResponse::Delivery::CloseMidReply)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Update feed (unreadable|malformed):"));

    QElapsedTimer clock;
    clock.start();
    const Answer answer = ask();
    // The extra second allows for a slow machine. The rows whose reply never comes or never ends
    // would overrun this without a limit in the call.
    QVERIFY2(clock.elapsed() < VmUtil::feedTimeoutMs + 1000,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(answer.result, expected);
    // Exactly one request, so a failed fetch is not repeated within the call.
    QCOMPARE(targets, QList<QByteArray> {"GET /updates/patchdeck.json"});
    if (expected == 1) {
        // "newer" is the one row that expects 1, hence the fixed version.
        QCOMPARE(answer.version, QByteArray("8.1.0"));
        QCOMPARE(answer.download, download);
    }
}

// Each call replaces the texts of the one before, and a call that offers nothing hands out
// none, so the caller never reads texts from an earlier call.
void tst_VmUtil::latestCallOwnsTheTexts()
{
    for (const QByteArray version : {"8.1.0", "8.2.0", "10.0.0"}) {
        // Each version is compared with 8.0.180, not with the one offered before it.
        useFeedFile(feed(version));
        QCOMPARE(ask().version, version);
    }
    // Older than 8.0.180, so this call has nothing to offer after three that had.
    useFeedFile(feed("8.0.0"));
    const Answer none = ask();
    QCOMPARE(none.result, 0);
    QVERIFY(none.outputsNull);
}

void tst_VmUtil::nullArguments()
{
    useFeedFile(feed("9.0.0"));
    char *version = nullptr;
    char *url = nullptr;
    // The feed offers 9.0.0 throughout, so a 0 here comes from the null argument alone: the name
    // and both text outputs are required. The last call shows that the context may be null.
    QCOMPARE(vmOSGetAppVersion(nullptr, 8, 0, 180, &version, &url, nullptr), 0);
    QCOMPARE(vmOSGetAppVersion("velmorapatchdeck", 8, 0, 180, nullptr, &url, nullptr), 0);
    QCOMPARE(vmOSGetAppVersion("velmorapatchdeck", 8, 0, 180, &version, nullptr, nullptr), 0);
    QCOMPARE(vmOSGetAppVersion("velmorapatchdeck", 8, 0, 180, &version, &url, nullptr), 1);
    QCOMPARE(QByteArray(version), QByteArray("9.0.0"));
}

QTEST_MAIN(tst_VmUtil)
#include "tst_vmutil.moc"
