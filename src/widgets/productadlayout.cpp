/*
 * Computes the banner's geometry from its size and font; the rectangles derive from the frame,
 * inset by one pixel. In the examples below a 900 x 105 banner without margins has a frame of 898
 * x 103.
 */
#include "productadlayout.h"

#include <QFontMetricsF>
#include <QWidget>

namespace {

constexpr qreal hintHeight = 19;

} // namespace

ProductAdLayout::ProductAdLayout(const QWidget &banner)
    : frameArea(QRectF(banner.contentsRect()).adjusted(1, 1, -1, -1)), headline(banner.font()),
      description(banner.font())
{
    headline.setWeight(QFont::Bold);
    headline.setPointSize(16);
    description.setPointSize(9);
    // Measured only after weight and size are set, since descriptionRect() starts below this
    // height.
    headlineHeight = QFontMetricsF(headline, &banner).height();
}

qreal ProductAdLayout::pictureWidth() const
{
    // The height decides on wide banners: min(287.4, 149.4) gives 149.4.
    return qMin(0.32 * frameArea.width(), 1.45 * frameArea.height());
}

QRectF ProductAdLayout::textArea() const
{
    return frameArea.adjusted(pictureWidth(), 11, -20, -10);
}

QRectF ProductAdLayout::descriptionRect() const
{
    const QRectF text = textArea();
    const qreal top = text.top() + headlineHeight;
    return {text.left(), top, text.width(), hintTop() - top};
}

qreal ProductAdLayout::hintTop() const
{
    return textArea().bottom() - hintHeight;
}

QRectF ProductAdLayout::hintRect() const
{
    const QRectF text = textArea();
    QRectF hint(text.left(), hintTop(), text.width(), hintHeight);
    // Ends the hint 8 pixels before the first button, at 810.3 instead of 879.
    hint.setRight(qMin(hint.right(), navButtonRect(0).left() - 8));
    return hint;
}

QRectF ProductAdLayout::navButtonRect(int index) const
{
    // Buttons scale with the height but stay within 18 to 22 pixels; here 19.6.
    const qreal side = qMin(22.0, qMax(0.19 * frameArea.height(), 18.0));
    const qreal top = frameArea.bottom() - 10 - side;
    // Counted from the right edge with gaps of 4: index 2 starts at 865.4, index 0 at 818.3.
    const qreal left = frameArea.right() - 14 - (3 - index) * side - (2 - index) * 4;
    return {left, top, side, side};
}
