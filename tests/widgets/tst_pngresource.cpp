#include "app/applicationsetup.h"
#include "support/logcapture.h"
#include "widgets/aboutpanel.h"
#include "widgets/pngresource.h"
#include "widgets/productadrotator.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QPixmap>
#include <QtTest>

class tst_PngResource : public QObject
{
    Q_OBJECT

private slots:
    void readsAndKeeps();
    void missingIsNull();
    void startUpPaintsLoadNoImagePlugin();

private:
    static bool imagePluginLoaded();
};

// The image format plugins are the only libraries under an "imageformats" folder.
bool tst_PngResource::imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("/imageformats/");
}

void tst_PngResource::readsAndKeeps()
{
    const QString path = QStringLiteral(":/img/Patchdeck_Icon_128x128.png");
    const QPixmap first = pngResource(path);
    QCOMPARE(first.size(), QSize(128, 128));
    QCOMPARE(pngResource(path).cacheKey(), first.cacheKey());
    QCOMPARE(pngResource(QStringLiteral(":/adbackgrounds/streamgate.png")).size(),
             QSize(1920, 105));
}

// A catalogue entry without its picture is painted flat, without a word in the log.
void tst_PngResource::missingIsNull()
{
    LogCapture log;
    QVERIFY(pngResource(QStringLiteral(":/adbackgrounds/missing.png")).isNull());
    QCOMPARE(log.messages(QtWarningMsg), QStringList());
}

// Loading the plugins and their libraries held up the window's first paint; the icon's
// images, decoded after it, need them no more.
void tst_PngResource::startUpPaintsLoadNoImagePlugin()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the loaded libraries from Linux's /proc/self/maps");
#endif
    QWidget owner;
    QFrame *panel = createAboutPanel(&owner);
    panel->grab();
    ProductAdRotator banner(nullptr);
    banner.resize(900, 104);
    QVERIFY(!banner.grab().isNull());
    QWidget window;
    ApplicationSetup::setIconAfterFirstPaint(&window);
    window.show();
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(!imagePluginLoaded());

    // The check itself: an image read the usual way loads them.
    QVERIFY(!QPixmap(QStringLiteral(":/adbackgrounds/syncmaster.png")).isNull());
    QVERIFY(imagePluginLoaded());
}

QTEST_MAIN(tst_PngResource)
#include "tst_pngresource.moc"
