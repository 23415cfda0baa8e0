/*
 * Shows one advertisement at a time, moves on by timer and reacts to clicks on three drawn buttons
 * or on the rest of the banner. The index of the current entry is the shared state: timers and
 * clicks change it and call update(), and paintEvent() draws whatever it points at. The rotation
 * and pause timers exclude each other, and an active pause timer is what "paused" means. Painting
 * and hit testing both take their rectangles from ProductAdLayout, so the clickable areas match
 * the drawn ones.
 */
#include "productadrotator.h"

#include "appidentity.h"
#include "pngresource.h"
#include "productcatalogue.h"
#include "wrappedtext.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QUrl>

namespace {

constexpr int rotateIntervalMs = 9000;
constexpr int pauseMs = 60000;

const QColor flatPanel(31, 58, 95);
const QColor descriptionColor(235, 241, 248);
const QColor hintColor(214, 232, 255);
const QColor glyphColor(225, 236, 248);

QString vendorWebHost()
{
    return QString::fromLatin1(AppIdentity::vendorWebHost);
}

QPen thinPen(const QColor &color)
{
    return QPen(color, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

// An empty list is replaced by the catalogue. At least one entry is required: the index steps
// divide by the number of entries, and painting reads the current one.
ProductAdRotator::ProductAdRotator(QWidget *parent, const QVector<ProductAd> &entries)
    : QWidget(parent), ads(entries.isEmpty() ? productCatalogue() : entries)
{
    setObjectName(QStringLiteral("productAdRotator"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(105);
    setMaximumHeight(132);
    setToolTip(QStringLiteral("Open product information on ") + vendorWebHost());

    rotateTimer.setObjectName(QStringLiteral("rotateTimer"));
    pauseTimer.setObjectName(QStringLiteral("pauseTimer"));
    connect(&rotateTimer, &QTimer::timeout, this, [this] {
        current = (current + 1) % ads.size();
        update();
    });
    // The pause ends by itself after one shot, and its handler starts the rotation again.
    pauseTimer.setSingleShot(true);
    connect(&pauseTimer, &QTimer::timeout, this, [this] {
        if (ads.size() > 1)
            rotateTimer.start(rotateIntervalMs);
        update(); // the glyphs lose their paused colour
    });
    rotateTimer.start(rotateIntervalMs);
}

ProductAdRotator::~ProductAdRotator() = default;

QSize ProductAdRotator::sizeHint() const
{
    return {900, 104};
}

QSize ProductAdRotator::minimumSizeHint() const
{
    return {420, 92};
}

// Draws with the painter's current pen and brush, which the caller sets. The insets leave a margin
// around the triangle: in a 20-pixel button it is 6.8 wide and 8.8 tall.
void ProductAdRotator::drawArrow(QPainter &painter, const QRectF &button, bool pointsLeft)
{
    const qreal dx = 0.33 * button.width();
    const qreal dy = 0.28 * button.height();
    QPolygonF triangle;
    if (pointsLeft) {
        triangle << QPointF(button.left() + dx, button.center().y())
                 << QPointF(button.right() - dx, button.top() + dy)
                 << QPointF(button.right() - dx, button.bottom() - dy);
    } else {
        triangle << QPointF(button.right() - dx, button.center().y())
                 << QPointF(button.left() + dx, button.top() + dy)
                 << QPointF(button.left() + dx, button.bottom() - dy);
    }
    painter.drawPolygon(triangle, Qt::OddEvenFill);
}

void ProductAdRotator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Computed afresh for each press, so it follows the banner's present size.
    const ProductAdLayout parts = layout();
    const QPointF pos = event->localPos();
    const int count = ads.size();
    const bool paused = pauseTimer.isActive();

    if (parts.navButtonRect(0).contains(pos)) {
        // Adding count keeps the remainder from going negative: from entry 0 of 4, (0 - 1 + 4) % 4
        // gives 3.
        current = (current - 1 + count) % count;
        // Restarting gives the newly chosen entry its full interval. During a pause the timer must
        // stay stopped, or the rotation would resume early.
        if (!paused)
            rotateTimer.start(rotateIntervalMs);
        update();
        event->accept();
    } else if (parts.navButtonRect(1).contains(pos)) {
        rotateTimer.stop();
        // Pressing the button again while paused starts the full pause over; it does not resume
        // the rotation.
        pauseTimer.start(pauseMs);
        update();
        event->accept();
    } else if (parts.navButtonRect(2).contains(pos)) {
        current = (current + 1) % count;
        update();
        if (!paused)
            rotateTimer.start(rotateIntervalMs);
        event->accept();
    } else {
        QDesktopServices::openUrl(QUrl(ads.at(current).link, QUrl::TolerantMode));
        // The base class ignores the event, so the press also travels on to the parent widget,
        // unlike the button presses accepted above.
        QWidget::mousePressEvent(event);
    }
}

void ProductAdRotator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const ProductAdLayout parts = layout();
    const QRectF area = parts.area();
    const ProductAd &ad = ads.at(current);

    QPainterPath frame;
    frame.addRoundedRect(area, 6, 6);

    // Saved so that the rounded clip covers only the picture and the shade; the border is drawn
    // after restore(), as the clip would cut away the outer half of its line.
    painter.save();
    painter.setClipPath(frame);
    const QPixmap picture = pngResource(ad.background);
    if (picture.isNull()) {
        painter.fillPath(frame, flatPanel);
    } else {
        // Scaled to cover the frame without distortion. A 1920 x 105 picture in a frame of 898 x
        // 103 becomes 1883 x 103; it starts at the left edge and the clip removes the surplus on
        // the right. On very wide banners the surplus is in height instead, cut equally at top and
        // bottom.
        const QSize size
            = picture.size().scaled(area.size().toSize(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.left(), area.center().y() - size.height() / 2.0, size.width(),
                            size.height());
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    }

    // The picture shows undimmed on the left; the text runs over a dark gradient.
    const QRectF shade = area.adjusted(parts.pictureWidth(), 0, 0, 0);
    QLinearGradient gradient(shade.topLeft(), shade.topRight());
    gradient.setColorAt(0.0, QColor(0, 0, 0, 205));
    gradient.setColorAt(0.52, QColor(0, 0, 0, 130));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 80));
    painter.fillRect(shade, gradient);
    painter.restore();

    painter.setPen(thinPen(QColor(255, 255, 255, 60)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);

    painter.setFont(parts.headlineFont());
    painter.setPen(Qt::white);
    painter.drawText(parts.textArea(), Qt::AlignLeft | Qt::AlignTop, ad.title);

    // As many whole lines as fit between the headline and the hint line, two at the smallest
    // height; a longer description ends in an ellipsis rather than losing its descenders.
    const QFont body = parts.descriptionFont();
    const QRectF description = parts.descriptionRect();
    const qreal lineSpacing = QFontMetricsF(body, this).lineSpacing();
    // Rounds down to whole lines: 38 pixels of room at 15 per line give 2. The minimum of 1 keeps
    // some text when the room is shorter than a line.
    const int lineCount = qMax(1, int(description.height() / lineSpacing));
    painter.setFont(body);
    painter.setPen(descriptionColor);
    qreal lineTop = description.top();
    for (const QString &line :
         wrappedText(ad.description, body, description.width(), lineCount, this)) {
        // Each line is placed by hand at a multiple of the line spacing, the same measure that
        // lineCount was derived from, so the last one stays above the hint.
        painter.drawText(QRectF(description.left(), lineTop, description.width(), lineSpacing),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        lineTop += lineSpacing;
    }

    QFont hint = font();
    hint.setPointSize(8);
    hint.setUnderline(true);
    painter.setFont(hint);
    painter.setPen(hintColor);
    painter.drawText(parts.hintRect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Click anywhere to open product details on ")
                         + vendorWebHost());

    painter.setBrush(QColor(0, 0, 0, 120));
    painter.setPen(thinPen(QColor(255, 255, 255, 110)));
    for (int index = 0; index < 3; ++index)
        painter.drawRoundedRect(parts.navButtonRect(index), 4, 4);

    // White marks the paused state. This brush serves both arrows and the pause bars, so it must
    // stay set until the last arrow is drawn.
    painter.setBrush(pauseTimer.isActive() ? QColor(Qt::white) : glyphColor);
    painter.setPen(Qt::NoPen);
    drawArrow(painter, parts.navButtonRect(0), true);

    const QRectF pause = parts.navButtonRect(1);
    const qreal side = pause.width();
    const qreal barWidth = 0.14 * side;
    const qreal barHeight = 0.46 * side;
    const qreal gap = 0.12 * side;
    const QPointF centre = pause.center();
    const qreal barTop = centre.y() - barHeight / 2;
    // Centres the two bars together with their gap: for a side of 20 the bars are 2.8 wide and the
    // gap 2.4, so the first starts 4 left of the centre and the second ends 4 right of it.
    const qreal firstLeft = centre.x() - gap / 2 - barWidth;
    painter.drawRoundedRect(QRectF(firstLeft, barTop, barWidth, barHeight), 1, 1);
    painter.drawRoundedRect(QRectF(firstLeft + barWidth + gap, barTop, barWidth, barHeight), 1, 1);

    drawArrow(painter, parts.navButtonRect(2), false);
}
