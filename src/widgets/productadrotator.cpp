#include "productadrotator.h"

#include "appidentity.h"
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
constexpr qreal hintHeight = 19;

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

ProductAdRotator::ProductAdRotator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("productAdRotator"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(105);
    setMaximumHeight(132);
    setToolTip(QStringLiteral("Open product information on ") + vendorWebHost());

    for (const ProductAd &ad : productCatalogue())
        ads.append(ad);

    connect(&rotateTimer, &QTimer::timeout, this, [this] {
        if (ads.isEmpty())
            return;
        currentIndex = (currentIndex + 1) % ads.size();
        update();
    });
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

QFont ProductAdRotator::headlineFont() const
{
    QFont headline = font();
    headline.setWeight(QFont::Bold);
    headline.setPointSize(16);
    return headline;
}

QFont ProductAdRotator::descriptionFont() const
{
    QFont body = font();
    body.setPointSize(9);
    return body;
}

QRectF ProductAdRotator::descriptionRect(const QRectF &textArea) const
{
    const qreal top = textArea.top() + QFontMetricsF(headlineFont(), this).height();
    return {textArea.left(), top, textArea.width(), hintTop(textArea) - top};
}

qreal ProductAdRotator::hintTop(const QRectF &textArea)
{
    return textArea.bottom() - hintHeight;
}

QRectF ProductAdRotator::navButtonRect(const QRectF &area, int index) const
{
    const qreal side = qMin(22.0, qMax(0.19 * area.height(), 18.0));
    const qreal top = area.bottom() - 10 - side;
    const qreal left = area.right() - 14 - (3 - index) * side - (2 - index) * 4;
    return {left, top, side, side};
}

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
    const QRectF area = QRectF(contentsRect()).adjusted(1, 1, -1, -1);
    const QPointF pos = event->localPos();
    const int count = ads.size();
    const bool paused = pauseTimer.isActive();

    if (navButtonRect(area, 0).contains(pos)) {
        currentIndex = (currentIndex - 1 + count) % count;
        if (!paused)
            rotateTimer.start(rotateIntervalMs);
        update();
        event->accept();
    } else if (navButtonRect(area, 1).contains(pos)) {
        rotateTimer.stop();
        pauseTimer.start(pauseMs);
        update();
        event->accept();
    } else if (navButtonRect(area, 2).contains(pos)) {
        currentIndex = (currentIndex + 1) % count;
        update();
        if (!paused)
            rotateTimer.start(rotateIntervalMs);
        event->accept();
    } else {
        QDesktopServices::openUrl(QUrl(ads.at(currentIndex).link, QUrl::TolerantMode));
        QWidget::mousePressEvent(event);
    }
}

void ProductAdRotator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF area = QRectF(contentsRect()).adjusted(1, 1, -1, -1);
    const ProductAd &ad = ads.at(currentIndex);

    QPainterPath frame;
    frame.addRoundedRect(area, 6, 6);

    painter.save();
    painter.setClipPath(frame);
    const QPixmap picture(ad.background);
    if (picture.isNull()) {
        painter.fillPath(frame, flatPanel);
    } else {
        const QSize size
            = picture.size().scaled(area.size().toSize(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(area.left(), area.center().y() - size.height() / 2.0, size.width(),
                            size.height());
        painter.drawPixmap(target, picture, QRectF(picture.rect()));
    }

    // The picture shows undimmed on the left; the text runs over a dark gradient.
    const qreal pictureWidth = qMin(0.32 * area.width(), 1.45 * area.height());
    const QRectF shade = area.adjusted(pictureWidth, 0, 0, 0);
    QLinearGradient gradient(shade.topLeft(), shade.topRight());
    gradient.setColorAt(0.0, QColor(0, 0, 0, 205));
    gradient.setColorAt(0.52, QColor(0, 0, 0, 130));
    gradient.setColorAt(1.0, QColor(0, 0, 0, 80));
    painter.fillRect(shade, gradient);
    painter.restore();

    painter.setPen(thinPen(QColor(255, 255, 255, 60)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);

    const QRectF textArea = area.adjusted(pictureWidth, 11, -20, -10);

    const QFont headline = headlineFont();
    painter.setFont(headline);
    painter.setPen(Qt::white);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignTop, ad.title);

    // As many whole lines as fit between the headline and the hint line, two at the smallest
    // height; a longer description ends in an ellipsis rather than losing its descenders.
    const QFont body = descriptionFont();
    const QRectF description = descriptionRect(textArea);
    const qreal lineSpacing = QFontMetricsF(body, this).lineSpacing();
    const int lineCount = qMax(1, int(description.height() / lineSpacing));
    painter.setFont(body);
    painter.setPen(descriptionColor);
    qreal lineTop = description.top();
    for (const QString &line :
         wrappedText(ad.description, body, description.width(), lineCount, this)) {
        painter.drawText(QRectF(description.left(), lineTop, description.width(), lineSpacing),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        lineTop += lineSpacing;
    }

    QFont hint = font();
    hint.setPointSize(8);
    hint.setUnderline(true);
    painter.setFont(hint);
    painter.setPen(hintColor);
    QRectF hintRect(textArea.left(), hintTop(textArea), textArea.width(), hintHeight);
    hintRect.setRight(qMin(hintRect.right(), navButtonRect(area, 0).left() - 8));
    painter.drawText(hintRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Click anywhere to open product details on ")
                         + vendorWebHost());

    painter.setBrush(QColor(0, 0, 0, 120));
    painter.setPen(thinPen(QColor(255, 255, 255, 110)));
    for (int index = 0; index < 3; ++index)
        painter.drawRoundedRect(navButtonRect(area, index), 4, 4);

    painter.setBrush(pauseTimer.isActive() ? QColor(Qt::white) : glyphColor);
    painter.setPen(Qt::NoPen);
    drawArrow(painter, navButtonRect(area, 0), true);

    const QRectF pause = navButtonRect(area, 1);
    const qreal side = pause.width();
    const qreal barWidth = 0.14 * side;
    const qreal barHeight = 0.46 * side;
    const qreal gap = 0.12 * side;
    const QPointF centre = pause.center();
    const qreal barTop = centre.y() - barHeight / 2;
    const qreal firstLeft = centre.x() - gap / 2 - barWidth;
    painter.drawRoundedRect(QRectF(firstLeft, barTop, barWidth, barHeight), 1, 1);
    painter.drawRoundedRect(QRectF(firstLeft + barWidth + gap, barTop, barWidth, barHeight), 1, 1);

    drawArrow(painter, navButtonRect(area, 2), false);
}
