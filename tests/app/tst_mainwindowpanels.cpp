/*
 * Checks how the main window sets up its About panel and banner, and how a single-shot timer hides
 * the panel. Tests expire that timer through MainWindowAccess instead of waiting out its 2500 ms.
 */
#include "app/mainwindow.h"

#include "support/mainwindowaccess.h"
#include "widgets/productadrotator.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtTest>

// The About panel and the banner as the main window holds them.
class tst_MainWindowPanels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void aboutPanelAtStartUp();
    void aboutPanelHiddenAfterLatestShow();
    void bannerAtTheBottom();
};

void tst_MainWindowPanels::init()
{
    // Qt Test calls init() before each test function, so no test sees settings stored under these
    // names by an earlier one.
    QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck")).clear();
}

void tst_MainWindowPanels::aboutPanelAtStartUp()
{
    MainWindow window;
    MainWindowAccess access(window);
    QFrame *panel = access.aboutPanel();
    QVERIFY(panel);
    QCOMPARE(panel->parentWidget(), &window);
    // The panel is the main window's child yet a top-level window itself, so it can show while the
    // main window is still hidden.
    QVERIFY(panel->isWindow());
    QVERIFY(panel->isVisible());
    QVERIFY(!window.isVisible());
    QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("aboutVersion"))->text(),
             QStringLiteral("v8.0.180"));

    QTimer *timer = access.aboutHideTimer();
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 2500);
    access.expireAboutHideTimer();
    QVERIFY(!panel->isVisible());
}

// A second "About" click while the panel shows gives it its full 2500 ms again.
void tst_MainWindowPanels::aboutPanelHiddenAfterLatestShow()
{
    MainWindow window;
    MainWindowAccess access(window);
    QFrame *panel = access.aboutPanel();
    QTimer *timer = access.aboutHideTimer();
    // Ends the show from start-up, so the click below starts from a hidden panel.
    access.expireAboutHideTimer();

    access.aboutButton()->click();
    QVERIFY(panel->isVisible());
    QVERIFY(timer->isActive());
    // Far enough below 2500 that a coarse timer's rounding (up to 5 %) cannot hide a restart.
    QTRY_VERIFY(timer->remainingTime() < 2250);
    const int leftAfterFirst = timer->remainingTime();
    const int timers = window.findChildren<QTimer *>().size();

    access.aboutButton()->click();
    // Even rounded 5 % down, a restart leaves 2375 ms, above the value read below 2250; without a
    // restart it could only have fallen.
    QVERIFY(timer->remainingTime() > leftAfterFirst);
    // An unchanged count shows that the second click added no further timer.
    QCOMPARE(window.findChildren<QTimer *>().size(), timers);

    access.expireAboutHideTimer();
    QVERIFY(!panel->isVisible());
    access.aboutButton()->click();
    QVERIFY(panel->isVisible());
    QVERIFY(timer->isActive());
}

void tst_MainWindowPanels::bannerAtTheBottom()
{
    MainWindow window;
    MainWindowAccess access(window);
    ProductAdRotator *banner = access.adRotator();
    QVERIFY(banner);
    QCOMPARE(banner->parentWidget(), window.centralWidget());
    QLayout *layout = window.centralWidget()->layout();
    QCOMPARE(layout->indexOf(banner), layout->count() - 1);
    // spacerItem() is null for a widget or nested layout, so the item just above the banner must
    // be a spacer.
    QVERIFY(layout->itemAt(layout->count() - 2)->spacerItem());
}

QTEST_MAIN(tst_MainWindowPanels)
#include "tst_mainwindowpanels.moc"
