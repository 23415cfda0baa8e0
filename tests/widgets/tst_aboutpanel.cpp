/*
 * Checks the panel that createAboutPanel() builds: its window flags and fixed size, the texts of
 * its labels, and the order and spacing of its layout. Each test creates a fresh panel under an
 * owner widget on the stack, which deletes the panel when the test ends. Labels are looked up by
 * object name, so those names are part of what is tested.
 */
#include "widgets/aboutpanel.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QtTest>

class tst_AboutPanel : public QObject
{
    Q_OBJECT

private slots:
    void window();
    void labels_data();
    void labels();
    void layoutOrder();
};

void tst_AboutPanel::window()
{
    QWidget owner;
    QFrame *panel = createAboutPanel(&owner);
    QCOMPARE(panel->parentWidget(), &owner);
    // A widget with a parent is normally embedded in it; the window flags make this one a
    // top-level window that its owner still deletes.
    QVERIFY(panel->isWindow());
    QCOMPARE(panel->windowType(), Qt::SplashScreen);
    QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(panel->minimumSize(), QSize(300, 300));
    QCOMPARE(panel->maximumSize(), QSize(300, 300));
    QVERIFY(!panel->isVisible());

    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->size(), QSize(300, 300));
    // Minimum and maximum are equal, so the request for 500 x 400 is clamped back to 300 x 300.
    panel->resize(500, 400);
    QCOMPARE(panel->size(), QSize(300, 300));
}

void tst_AboutPanel::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("name") << "aboutName"
                          << "VelmoraPatchdeck";
    QTest::newRow("version") << "aboutVersion"
                             << "v8.0.180";
    QTest::newRow("web_host") << "aboutWebHost"
                              << "www.velmora.example";
}

void tst_AboutPanel::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QWidget owner;
    // findChild() gives null when no label has that object name, hence the check before the text
    // is read.
    auto *label = createAboutPanel(&owner)->findChild<QLabel *>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
}

void tst_AboutPanel::layoutOrder()
{
    QWidget owner;
    QFrame *panel = createAboutPanel(&owner);
    QLayout *layout = panel->layout();
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(16, 16, 16, 16));
    QCOMPARE(layout->spacing(), 12);
    QCOMPARE(layout->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
    // Counts the spacer at index 1 as well as the four labels, so adding or removing a stretch
    // shifts the indexes below.
    QCOMPARE(layout->count(), 5);
    QCOMPARE(layout->itemAt(0)->widget(), panel->findChild<QLabel *>("aboutIcon"));
    QVERIFY(layout->itemAt(1)->spacerItem());
    QCOMPARE(layout->itemAt(2)->widget(), panel->findChild<QLabel *>("aboutName"));
    QCOMPARE(layout->itemAt(3)->widget(), panel->findChild<QLabel *>("aboutVersion"));
    QCOMPARE(layout->itemAt(4)->widget(), panel->findChild<QLabel *>("aboutWebHost"));

    // With plain text the host name is shown literally, never interpreted as markup.
    QCOMPARE(panel->findChild<QLabel *>("aboutWebHost")->textFormat(), Qt::PlainText);
    // The argument selects the overload that returns the pixmap by value instead of as a pointer.
    const QPixmap icon = panel->findChild<QLabel *>("aboutIcon")->pixmap(Qt::ReturnByValue);
    QCOMPARE(icon.size(), QSize(128, 128));
}

QTEST_MAIN(tst_AboutPanel)
#include "tst_aboutpanel.moc"
