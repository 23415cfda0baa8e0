/*
 * Checks the light indicator's default size and state, its fill colour, where its circle lies, and
 * when it repaints. The drawing tests render the widget into an image and compare single pixels;
 * the repaint test shows it on screen and counts paint events through an event filter.
 */
#include "widgets/lightindicator.h"

#include <QtTest>

namespace {
const QColor grey(140, 140, 140);
const QColor green(0, 160, 0);

// Counts the paint events of the widget it is installed on. Returning false passes each event on,
// so the widget still paints normally.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};
} // namespace

class tst_LightIndicator : public QObject
{
    Q_OBJECT

private slots:
    void sizes();
    void fillColour_data();
    void fillColour();
    void circleCentredAlongLongerSide_data();
    void circleCentredAlongLongerSide();
    void repaintsOnlyOnChange();
};

void tst_LightIndicator::sizes()
{
    LightIndicator light;
    QCOMPARE(light.sizeHint(), QSize(16, 16));
    QCOMPARE(light.minimumSize(), QSize(16, 16));
    QVERIFY(!light.isOn());
}

void tst_LightIndicator::fillColour_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("expected");

    // An invalid colour means that fillColour() does not call setColor(), so the row tests the
    // default.
    QTest::newRow("off_grey") << false << QColor() << grey;
    QTest::newRow("on_green") << true << QColor() << green;
    QTest::newRow("off_ignores_colour") << false << QColor(Qt::red) << grey;
    QTest::newRow("on_set_colour") << true << QColor(Qt::red) << QColor(Qt::red);
}

void tst_LightIndicator::fillColour()
{
    QFETCH(bool, on);
    QFETCH(QColor, colour);
    QFETCH(QColor, expected);

    LightIndicator light;
    light.resize(16, 16);
    if (colour.isValid())
        light.setColor(colour);
    light.setOn(on);
    const QImage image = light.grab().toImage();
    QCOMPARE(image.pixelColor(8, 8), expected);
}

void tst_LightIndicator::circleCentredAlongLongerSide_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(40, 16);
    QTest::newRow("tall") << QSize(16, 41);
    QTest::newRow("square") << QSize(30, 30);
}

void tst_LightIndicator::circleCentredAlongLongerSide()
{
    QFETCH(QSize, size);
    LightIndicator light;
    light.resize(size);
    light.setOn(true);
    const QImage image = light.grab().toImage();

    // The circle's diameter is the shorter side, centred along the longer one. For 40 x 16 that
    // gives d = 16, left = 12 and top = 0; for 16 x 41 the spare 25 pixels halve to top = 12.
    const int d = qMin(size.width(), size.height());
    const int left = (size.width() - d) / 2;
    const int top = (size.height() - d) / 2;
    // Inside the circle near its four extremes, and outside it just beyond them.
    QCOMPARE(image.pixelColor(left + d / 2, top + d / 2), green);
    QCOMPARE(image.pixelColor(left + 2, top + d / 2), green);
    QCOMPARE(image.pixelColor(left + d - 3, top + d / 2), green);
    QCOMPARE(image.pixelColor(left + d / 2, top + 2), green);
    QCOMPARE(image.pixelColor(left + d / 2, top + d - 3), green);
    // A corner of the circle's bounding square lies outside the circle, so a filled square would
    // fail here.
    QVERIFY(image.pixelColor(left + 1, top + 1) != green);
    // Without this spare room the sample would fall outside the image, as with left = 0 for the
    // tall and square sizes.
    if (left > 1)
        QVERIFY(image.pixelColor(left - 2, top + d / 2) != green);
    if (top > 1)
        QVERIFY(image.pixelColor(left + d / 2, top - 2) != green);
}

void tst_LightIndicator::repaintsOnlyOnChange()
{
    LightIndicator light;
    light.show();
    // Waiting here keeps the first paint out of the count, as the filter is installed afterwards.
    QVERIFY(QTest::qWaitForWindowExposed(&light));
    PaintCounter counter;
    light.installEventFilter(&counter);

    // The light is already off, so setting it off again must not schedule a paint.
    light.setOn(false);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);

    light.setOn(true);
    // Repaints arrive through the event loop, hence the retrying comparison. The counts are
    // cumulative from here to the end of the test.
    QTRY_COMPARE(counter.paints, 1);
    light.setOn(true);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 1);

    light.setOn(false);
    QTRY_COMPARE(counter.paints, 2);
    light.setColor(Qt::blue); // always repaints, even while off
    QTRY_COMPARE(counter.paints, 3);
}

QTEST_MAIN(tst_LightIndicator)
#include "tst_lightindicator.moc"
