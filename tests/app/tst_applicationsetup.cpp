#include "app/applicationsetup.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <QtTest>

class tst_ApplicationSetup : public QObject
{
    Q_OBJECT

private slots:
    void iconComesAfterTheFirstPaint();
};

// Its images are decoded away from the window's thread; the icon comes once they are, with
// every size.
void tst_ApplicationSetup::iconComesAfterTheFirstPaint()
{
    QWidget window;
    ApplicationSetup::setIconAfterFirstPaint(&window);
    QVERIFY(QApplication::windowIcon().isNull());
    window.show();
    QTRY_VERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().availableSizes().size(), 4);
    QCOMPARE(QApplication::windowIcon().availableSizes().last(), QSize(1024, 1024));
}

QTEST_MAIN(tst_ApplicationSetup)
#include "tst_applicationsetup.moc"
