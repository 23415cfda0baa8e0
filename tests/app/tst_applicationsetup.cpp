/*
 * Checks two start-up steps of ApplicationSetup in a running QApplication: the window icon that
 * arrives late, and settings whose path is taken by a FIFO. The second test puts the FIFO in place
 * before apply() runs and then uses QSettings on the same path, so an open that blocks would hang
 * the test.
 */
#include "app/applicationsetup.h"

#include "widgets/appidentity.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

class tst_ApplicationSetup : public QObject
{
    Q_OBJECT

private slots:
    void iconComesAfterTheFirstPaint();
    void settingsFifoIsNotOpened();
};

// Its images are decoded away from the window's thread; the icon comes once they are, with
// every size.
void tst_ApplicationSetup::iconComesAfterTheFirstPaint()
{
    QWidget window;
    ApplicationSetup::setIconAfterFirstPaint(&window);
    // Null straight after the call: the icon may not be set before the window is shown and the
    // event loop runs, which QTRY_VERIFY sees to below.
    QVERIFY(QApplication::windowIcon().isNull());
    window.show();
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().availableSizes().size(), 4);
    QCOMPARE(QApplication::windowIcon().availableSizes().last(), QSize(1024, 1024));
}

void tst_ApplicationSetup::settingsFifoIsNotOpened()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs are a Unix matter");
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/') + QLatin1String(AppIdentity::organisationName);
    QVERIFY(QDir().mkpath(folder));
    const QString path
        = folder + QLatin1Char('/') + QLatin1String(AppIdentity::applicationName) + ".conf";
    // mkfifo fails on a path that exists, such as one left by an earlier run.
    QFile::remove(path);
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    // Announced before apply(), which must print it: Qt Test fails the test when an expected
    // message does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Settings %1 not read: not a regular file; "
                                                   "starting with the defaults")
                                        .arg(path)));
    ApplicationSetup::apply(*qApp);
    // Read and written without blocking, as the window does at start-up.
    QSettings settings(QLatin1String(AppIdentity::organisationName),
                       QLatin1String(AppIdentity::applicationName));
    QCOMPARE(settings.value("registryUrl", "default").toString(), QStringLiteral("default"));
    settings.setValue("registryUrl", "http://registry.example");
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
    // The sync above must not have put a regular file in the FIFO's place.
    QVERIFY(QFileInfo(path).isFile() == false);
    QFile::remove(path);
#endif
}

QTEST_MAIN(tst_ApplicationSetup)
#include "tst_applicationsetup.moc"
