/*
 * Drives the product banner through its rotation, its three buttons and its link, and checks the
 * layout and the painted pixels. Time is not waited for: helpers find the widget's two timers by
 * object name and emit their timeouts directly. Clicks are aimed with the widget's own layout, so
 * a test resizes the banner before asking where a button is. Links end up in a UrlCatcher
 * registered for https, so no browser opens. Buttons are numbered 0 for previous, 1 for pause and
 * 2 for next.
 */
#include "widgets/productadrotator.h"

#include "widgets/appidentity.h"
#include "widgets/productcatalogue.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QImage>
#include <QtTest>

// Stands in for the desktop's browser: collects every URL the widget opens.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to stay a slot, since QDesktopServices calls it by name.
    void open(const QUrl &url) { opened.append(url); }
};

class tst_ProductAdRotator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void construction();
    void navButtonRect_data();
    void navButtonRect();
    void rotationWrapsAround();
    void stepsWrapBothWays_data();
    void stepsWrapBothWays();
    void stepRestartsRotation();
    void pauseAndResume();
    void stepWhilePausedKeepsRotationStopped();
    void clicks_data();
    void clicks();
    void missingBackgroundGivesFlatPanel();
    void descriptionHoldsTwoWholeLines_data();
    void descriptionHoldsTwoWholeLines();

private:
    static QPoint centreOf(const ProductAdRotator &r, int button)
    {
        // Depends on the banner's current size, so a point taken before a resize is stale.
        return r.layout().navButtonRect(button).center().toPoint();
    }
    static QTimer &rotateTimer(ProductAdRotator &r)
    {
        // The result is dereferenced unchecked, so the name has to match the one the widget gives
        // its timer.
        return *r.findChild<QTimer *>(QStringLiteral("rotateTimer"));
    }
    static QTimer &pauseTimer(ProductAdRotator &r)
    {
        return *r.findChild<QTimer *>(QStringLiteral("pauseTimer"));
    }
    // One tick of the repeating rotation timer, without waiting for it.
    static void fireRotation(ProductAdRotator &r)
    {
        // The direct connection runs the connected slots before this returns; the timer's own
        // countdown is not touched.
        QMetaObject::invokeMethod(&rotateTimer(r), "timeout", Qt::DirectConnection);
    }
    // The single-shot pause timer running out: it stops, then times out.
    static void endPause(ProductAdRotator &r)
    {
        pauseTimer(r).stop();
        QMetaObject::invokeMethod(&pauseTimer(r), "timeout", Qt::DirectConnection);
    }

    UrlCatcher catcher;
};

void tst_ProductAdRotator::init()
{
    // The catcher is shared by the tests, so what an earlier one opened must not count here.
    catcher.opened.clear();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
}

void tst_ProductAdRotator::cleanup()
{
    // The handler is registered application-wide and would otherwise outlast the test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void tst_ProductAdRotator::construction()
{
    ProductAdRotator r(nullptr);
    QCOMPARE(r.objectName(), QStringLiteral("productAdRotator"));
    QCOMPARE(r.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(r.minimumHeight(), 105);
    QCOMPARE(r.maximumHeight(), 132);
    QCOMPARE(r.toolTip(), QStringLiteral("Open product information on www.velmora.example"));
    // The hinted heights, 104 and 92, lie below the explicit minimum of 105, which takes
    // precedence in a layout.
    QCOMPARE(r.sizeHint(), QSize(900, 104));
    QCOMPARE(r.minimumSizeHint(), QSize(420, 92));
    QCOMPARE(r.entries().size(), 8);
    QCOMPARE(r.currentIndex(), 0);
    QVERIFY(rotateTimer(r).isActive());
    QCOMPARE(rotateTimer(r).interval(), 9000);
    QVERIFY(!pauseTimer(r).isActive());
    QVERIFY(pauseTimer(r).isSingleShot());
}

void tst_ProductAdRotator::navButtonRect_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("index");
    QTest::addColumn<QRectF>("expected");

    // Widget 900 wide: the area is 898 wide and ends at x = 899; 103 or 130 high.
    const qreal s = 0.19 * 103;
    // The side s is 19.57 and neighbours are 4 apart, so this button starts at x = 899 - 14 -
    // 58.71 - 8 = 818.29 and y = 104 - 10 - 19.57 = 74.43.
    QTest::newRow("h105_previous") << 105 << 0 << QRectF(899 - 14 - 3 * s - 8, 104 - 10 - s, s, s);
    QTest::newRow("h105_pause") << 105 << 1 << QRectF(899 - 14 - 2 * s - 4, 104 - 10 - s, s, s);
    QTest::newRow("h105_next") << 105 << 2 << QRectF(899 - 14 - s, 104 - 10 - s, s, s);
    // 0.19 of 130 would be 24.7, but the side stops at 22. The right edge stays at 885, so the
    // buttons start at 863, 837 and 811, and the top is 131 - 10 - 22 = 99.
    QTest::newRow("h132_previous") << 132 << 0 << QRectF(811, 99, 22, 22);
    QTest::newRow("h132_pause") << 132 << 1 << QRectF(837, 99, 22, 22);
    QTest::newRow("h132_next") << 132 << 2 << QRectF(863, 99, 22, 22);
}

void tst_ProductAdRotator::navButtonRect()
{
    QFETCH(int, height);
    QFETCH(int, index);
    QFETCH(QRectF, expected);

    ProductAdRotator r(nullptr);
    r.resize(900, height);
    QCOMPARE(r.layout().area().height(), qreal(height - 2));
    const QRectF rect = r.layout().navButtonRect(index);
    QCOMPARE(rect.left(), expected.left());
    QCOMPARE(rect.top(), expected.top());
    QCOMPARE(rect.width(), expected.width());
    QCOMPARE(rect.height(), expected.height());
    // Pins the side as a plain number, 19.57, apart from the formula used in the rows.
    if (height == 105)
        QCOMPARE(qRound(rect.width() * 100), 1957);
}

void tst_ProductAdRotator::rotationWrapsAround()
{
    ProductAdRotator r(nullptr);
    for (int tick = 1; tick <= 8; ++tick) {
        fireRotation(r);
        // The eighth tick gives 8 % 8 = 0, back at the first of the eight entries.
        QCOMPARE(r.currentIndex(), tick % 8);
    }
}

void tst_ProductAdRotator::stepsWrapBothWays_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expected");

    QTest::newRow("previous_from_first") << 0 << 0 << 7;
    QTest::newRow("previous_from_third") << 2 << 0 << 1;
    QTest::newRow("next_from_last") << 7 << 2 << 0;
    QTest::newRow("next_from_first") << 0 << 2 << 1;
}

void tst_ProductAdRotator::stepsWrapBothWays()
{
    QFETCH(int, start);
    QFETCH(int, button);
    QFETCH(int, expected);

    ProductAdRotator r(nullptr);
    r.resize(900, 105);
    // Reaches the start entry without clicking, so the click below is the only one in the test.
    for (int i = 0; i < start; ++i)
        fireRotation(r);
    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(r, button));
    QCOMPARE(r.currentIndex(), expected);
    // A click on a button must not also count as a click on the banner.
    QVERIFY(catcher.opened.isEmpty());
}

void tst_ProductAdRotator::stepRestartsRotation()
{
    ProductAdRotator r(nullptr);
    r.resize(900, 105);
    // start(50) changes the interval as well, so finding 9000 afterwards shows that the step set
    // it anew.
    rotateTimer(r).start(50); // as if the rotation were about to fire
    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(r, 2));
    QVERIFY(rotateTimer(r).isActive());
    QCOMPARE(rotateTimer(r).interval(), 9000);
    // A full countdown has begun again; the second of slack is for slow machines.
    QVERIFY(rotateTimer(r).remainingTime() > 8000);
}

void tst_ProductAdRotator::pauseAndResume()
{
    ProductAdRotator r(nullptr);
    r.resize(900, 132);
    // The first pause bar's inside, clear of its anti-aliased edges.
    const QRectF pause = r.layout().navButtonRect(1);
    // At this size the button spans x from 837 to 859 with its centre at (848, 110). Taking off
    // 0.13 of 22, which is 2.86, gives 845.14, so the pixel read is (845, 110).
    const QPoint bar(qFloor(pause.center().x() - 0.06 * pause.width() - 0.07 * pause.width()),
                     qFloor(pause.center().y()));
    const QColor idle(225, 236, 248);
    QCOMPARE(r.grab().toImage().pixelColor(bar), idle);

    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(r, 1));
    QVERIFY(!rotateTimer(r).isActive());
    QVERIFY(pauseTimer(r).isActive());
    QCOMPARE(pauseTimer(r).interval(), 60000);
    // The pause bar turns from its idle colour to white while the rotation is paused.
    QCOMPARE(r.grab().toImage().pixelColor(bar), QColor(Qt::white));
    QVERIFY(catcher.opened.isEmpty());

    endPause(r);
    QVERIFY(rotateTimer(r).isActive());
    QCOMPARE(rotateTimer(r).interval(), 9000);
    QCOMPARE(r.grab().toImage().pixelColor(bar), idle);
}

void tst_ProductAdRotator::stepWhilePausedKeepsRotationStopped()
{
    ProductAdRotator r(nullptr);
    r.resize(900, 105);
    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(r, 1));
    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(r, 2));
    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(r, 2));
    // Two steps on from entry 0: the buttons still work during a pause, they just do not restart
    // the timer.
    QCOMPARE(r.currentIndex(), 2);
    QVERIFY(!rotateTimer(r).isActive());
    QTest::mouseClick(&r, Qt::LeftButton, {}, centreOf(r, 0));
    QCOMPARE(r.currentIndex(), 1);
    QVERIFY(!rotateTimer(r).isActive());
    endPause(r);
    QVERIFY(rotateTimer(r).isActive());
    // The end of the pause restarts the timer but does not itself move to another entry.
    QCOMPARE(r.currentIndex(), 1);
}

void tst_ProductAdRotator::clicks_data()
{
    QTest::addColumn<int>("height");
    // Where: from the previous button's top left corner when near the buttons, else from the
    // widget's.
    QTest::addColumn<QPointF>("where");
    QTest::addColumn<bool>("nearButtons");
    QTest::addColumn<bool>("rightButton");
    QTest::addColumn<bool>("opens");

    const bool left = false, right = true;
    // Counted from the previous button's corner, the buttons at height 132 cover x from 0 to 22,
    // 26 to 48 and 52 to 74. At height 105 the gap before the last one runs from 43.14 to 47.14.
    // Gaps belong to the banner, so clicks there open the link.
    QTest::newRow("button_previous_corner") << 105 << QPointF(0.5, 0.5) << true << left << false;
    QTest::newRow("button_pause_corner") << 132 << QPointF(26.5, 21.5) << true << left << false;
    // 811 + 73.5 and 99 + 21.5 round to (885, 121), exactly the button's bottom right corner,
    // which still counts as inside.
    QTest::newRow("button_next_far_corner") << 132 << QPointF(73.5, 21.5) << true << left << false;
    QTest::newRow("between_previous_and_pause") << 132 << QPointF(24, 11) << true << left << true;
    QTest::newRow("between_pause_and_next") << 105 << QPointF(45, 10) << true << left << true;
    QTest::newRow("above_buttons") << 132 << QPointF(30, -3) << true << left << true;
    QTest::newRow("on_picture") << 105 << QPointF(40, 50) << false << left << true;
    QTest::newRow("on_text") << 105 << QPointF(400, 30) << false << left << true;
    QTest::newRow("right_button_on_text") << 105 << QPointF(400, 30) << false << right << false;
}

void tst_ProductAdRotator::clicks()
{
    QFETCH(int, height);
    QFETCH(QPointF, where);
    QFETCH(bool, nearButtons);
    QFETCH(bool, rightButton);
    QFETCH(bool, opens);

    ProductAdRotator r(nullptr);
    r.resize(900, height);
    // Two ticks bring up entry 2, so a click that opened the first entry's link regardless of what
    // is shown would fail.
    fireRotation(r);
    fireRotation(r);
    const QString link = r.entries().at(2).link;
    const QPointF origin = nearButtons ? r.layout().navButtonRect(0).topLeft() : QPointF();
    QTest::mouseClick(&r, rightButton ? Qt::RightButton : Qt::LeftButton, {},
                      (origin + where).toPoint());

    if (opens) {
        QCOMPARE(catcher.opened, QList<QUrl> {QUrl(link)});
        // Opening the link leaves the shown entry in place.
        QCOMPARE(r.currentIndex(), 2);
    } else {
        QVERIFY(catcher.opened.isEmpty());
    }
}

void tst_ProductAdRotator::missingBackgroundGivesFlatPanel()
{
    ProductAdRotator r(nullptr);
    r.resize(900, 105);
    const QImage withPicture = r.grab().toImage();
    QVector<ProductAd> ads = productCatalogue();
    // Entry 0 is the one shown at start, so it is the one that has to lose its picture.
    ads[0].background = QStringLiteral(":/adbackgrounds/missing.png");
    ProductAdRotator missing(nullptr, ads);
    missing.resize(900, 105);
    const QImage flat = missing.grab().toImage();

    const QColor panel(31, 58, 95);
    // Shows that this point really lies on the picture; otherwise finding the panel colour there
    // below would prove nothing.
    QVERIFY(withPicture.pixelColor(40, 50) != panel);
    for (const QPoint &p : {QPoint(40, 50), QPoint(5, 10), QPoint(140, 95)})
        QCOMPARE(flat.pixelColor(p), panel);
    // Just right of the picture the shade darkens the panel to about 50/255 of its colour.
    const QColor shaded = flat.pixelColor(153, 6);
    // 31, 58 and 95 times 50/255 give about 6, 11 and 19; the tolerance of 2 absorbs rounding in
    // the blending.
    QVERIFY2(qAbs(shaded.red() - 6) <= 2 && qAbs(shaded.green() - 11) <= 2
                 && qAbs(shaded.blue() - 19) <= 2,
             qPrintable(shaded.name()));
    // The texts and buttons are drawn over it as before.
    QCOMPARE(flat.pixelColor(centreOf(r, 2)), withPicture.pixelColor(centreOf(r, 2)));
}

void tst_ProductAdRotator::descriptionHoldsTwoWholeLines_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("smallest_105") << 105;
    QTest::newRow("largest_132") << 132;
}

// Two lines of the description, descenders included, fit above the hint line.
void tst_ProductAdRotator::descriptionHoldsTwoWholeLines()
{
    QFETCH(int, height);
    ProductAdRotator r(nullptr);
    r.resize(900, height);
    const ProductAdLayout parts = r.layout();
    const QRectF description = parts.descriptionRect();
    const QFontMetricsF metrics(parts.descriptionFont(), &r);
    // Two lines take one baseline distance plus one full glyph height. Twice the height would
    // leave out the leading between them.
    QVERIFY2(description.height() >= metrics.lineSpacing() + metrics.height(),
             qPrintable(QString::number(description.height())));
    QVERIFY(description.bottom() <= parts.hintRect().top());
    QVERIFY(description.top() >= parts.textArea().top());
}

QTEST_MAIN(tst_ProductAdRotator)
#include "tst_productadrotator.moc"
