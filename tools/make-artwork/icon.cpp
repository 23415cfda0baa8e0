#include "icon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// Everything is drawn on a 1024 x 1024 canvas and scaled, so the sizes stay alike.
constexpr qreal canvas = 1024.0;
constexpr qreal stroke = 26.0;
constexpr qreal glyphCentreY = 440.0;

void drawCamera(QPainter &p, qreal cx)
{
    // Body and the lens hood pointing right, as in the usual "video" pictogram.
    const QRectF body(cx - 120, glyphCentreY - 70, 170, 140);
    p.drawRoundedRect(body, 22, 22);
    QPolygonF hood;
    hood << QPointF(body.right() + 18, glyphCentreY - 22) << QPointF(cx + 120, glyphCentreY - 62)
         << QPointF(cx + 120, glyphCentreY + 62) << QPointF(body.right() + 18, glyphCentreY + 22);
    p.drawPolygon(hood);
}

void drawChainLink(QPainter &p, qreal cx)
{
    // Two rounded links crossing each other at 45 degrees.
    p.save();
    p.translate(cx, glyphCentreY);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-118, -38, 140, 76), 38, 38);
    p.drawRoundedRect(QRectF(-22, -38, 140, 76), 38, 38);
    p.restore();
}

void drawMonitor(QPainter &p, qreal cx)
{
    const QRectF screen(cx - 115, glyphCentreY - 85, 230, 145);
    p.drawRoundedRect(screen, 14, 14);
    p.drawLine(QPointF(cx, screen.bottom()), QPointF(cx, screen.bottom() + 38));
    p.drawLine(QPointF(cx - 60, screen.bottom() + 40), QPointF(cx + 60, screen.bottom() + 40));
}

void drawName(QPainter &p)
{
    const QString name = QStringLiteral("VelmoraPatchdeck");
    const QRectF box(84, 640, canvas - 168, 150);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(120);
    // Shrink the type until the whole name fits the box's width.
    while (QFontMetricsF(font).horizontalAdvance(name) > box.width() && font.pixelSize() > 10)
        font.setPixelSize(font.pixelSize() - 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, name);
}

} // namespace

QImage paintIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / canvas, size / canvas);

    // Dark-blue rounded square with a slight vertical gradient.
    const QRectF square(32, 32, canvas - 64, canvas - 64);
    QLinearGradient fill(square.topLeft(), square.bottomLeft());
    fill.setColorAt(0.0, QColor(30, 64, 120));
    fill.setColorAt(1.0, QColor(14, 32, 68));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(square, 180, 180);

    QPen line(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    drawCamera(p, 230);
    drawChainLink(p, 512);
    drawMonitor(p, 794);

    drawName(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
