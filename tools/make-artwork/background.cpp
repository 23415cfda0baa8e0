/*
 * Paints the banner backgrounds in code, so they can be regenerated at will. One shared routine
 * lays down the colour gradient, the diagonal texture and a soft glow, then hands its painter to a
 * motif function that draws the picture at the left end. The motifs use fixed pixel coordinates
 * for a strip 105 pixels high and roughly 160 wide, so a change to the strip's size does not
 * rescale them. The table at the end pairs each file name with two base colours and a motif.
 */
#include "background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <functional>

namespace {

constexpr int width = 1920;
constexpr int height = 105;
// The banner shows at most about this many pixels of the left edge without its shade.
constexpr qreal motifWidth = 160;

using Motif = std::function<void(QPainter &)>;

// The layers go from back to front: gradient, texture, glow, motif. The motif receives the painter
// with the thin texture pen still set, which is why each motif chooses its own pen before drawing.
QImage paintOne(const QColor &from, const QColor &to, const Motif &motif)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The gradient runs only along x. With a width of 1920, the change from the first to the
    // second colour is complete at x = 672 (0.35 of the width), and from there on only the opacity
    // falls, from 255 to 150.
    QLinearGradient base(0, 0, width, 0);
    base.setColorAt(0.0, from);
    base.setColorAt(0.35, to);
    // The far right fades out, so the banner's own panel colour shows through there.
    QColor faded = to;
    faded.setAlpha(150);
    base.setColorAt(1.0, faded);
    p.fillRect(image.rect(), base);

    // A faint diagonal texture across the whole strip.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // Each line climbs 105 pixels while moving 105 to the right. Starting at -height rather than 0
    // fills the upper left corner, which would otherwise have no lines.
    for (int x = -height; x < width; x += 24)
        p.drawLine(QPointF(x, height), QPointF(x + height, 0));

    // The glow is centred at x = 80 with radius 112, so it has faded to nothing by x = 192. The
    // filled rectangle reaches x = 224, which keeps its right edge from showing.
    QRadialGradient glow(QPointF(motifWidth / 2, height / 2.0), motifWidth * 0.7);
    glow.setColorAt(0.0, QColor(255, 255, 255, 60));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 0, motifWidth * 1.4, height), glow);

    motif(p);
    // Painting has to be finished before the pixels are converted. The premultiplied format suits
    // blending; the result is handed out with plain, unmultiplied alpha.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QPen linePen(qreal w = 3, const QColor &c = Qt::white)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Streams entering a gate from the left and leaving it as one.
void gateMotif(QPainter &p)
{
    p.setPen(linePen(3, QColor(255, 255, 255, 220)));
    // The four curves start at y = 20, 42, 64 and 86 and all end at (90, 52). No brush is set yet,
    // so they are stroked without being filled. The gate is drawn afterwards from x = 88 and
    // covers the point where they meet.
    for (int i = 0; i < 4; ++i) {
        QPainterPath path(QPointF(12, 20 + i * 22));
        path.cubicTo(QPointF(50, 20 + i * 22), QPointF(60, 52), QPointF(90, 52));
        p.drawPath(path);
    }
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawRoundedRect(QRectF(88, 22, 14, 60), 3, 3);
    p.drawLine(QPointF(102, 52), QPointF(148, 52));
    p.drawPolygon(QPolygonF({QPointF(148, 44), QPointF(158, 52), QPointF(148, 60)}));
}

// A clock face beside a sine wave: timing for the whole plant.
void clockMotif(QPainter &p)
{
    p.setPen(linePen(3));
    p.setBrush(Qt::NoBrush);
    const QPointF c(52, 52);
    p.drawEllipse(c, 34, 34);
    for (int i = 0; i < 12; ++i) {
        // Steps of 30 degrees, starting at three o'clock and going clockwise because y grows
        // downwards.
        const qreal a = i * M_PI / 6;
        p.drawLine(c + QPointF(qCos(a) * 27, qSin(a) * 27),
                   c + QPointF(qCos(a) * 32, qSin(a) * 32));
    }
    p.drawLine(c, c + QPointF(0, -22));
    p.drawLine(c, c + QPointF(16, 8));
    QPainterPath wave(QPointF(94, 52));
    // One full period over 64 pixels. The minus sign makes the wave rise first: at x = 110 the
    // sine is 1 and y is 52 - 18 = 34.
    for (int x = 94; x <= 158; ++x)
        wave.lineTo(x, 52 - 18 * qSin((x - 94) / 64.0 * 2 * M_PI));
    p.drawPath(wave);
}

// A wall of sixteen small pictures.
void multiviewMotif(QPainter &p)
{
    p.setPen(Qt::NoPen);
    const QColor tones[]
        = {QColor(96, 165, 250), QColor(52, 211, 153), QColor(251, 191, 36), QColor(248, 113, 113)};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Adding row and column shifts the colours by one in each row, so neighbouring tiles
            // never match and equal tones lie on diagonals.
            QColor c = tones[(row + col) % 4];
            c.setAlpha(210);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(20 + col * 32, 10 + row * 22, 28, 18), 2, 2);
        }
    }
}

// Level meters of a many-channel audio link.
void meterMotif(QPainter &p)
{
    p.setPen(Qt::NoPen);
    const int levels[] = {58, 74, 40, 82, 66, 50, 88, 70, 46, 62, 78, 54};
    for (int i = 0; i < 12; ++i) {
        const qreal h = levels[i];
        // The gradient is stretched over each bar's own height, so even a low bar ends in red. For
        // level 40 it runs from y = 96 up to 56, with amber at 68.
        QLinearGradient g(0, 96, 0, 96 - h);
        g.setColorAt(0.0, QColor(52, 211, 153));
        g.setColorAt(0.7, QColor(251, 191, 36));
        g.setColorAt(1.0, QColor(248, 113, 113));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(14 + i * 12, 96 - h, 8, h), 2, 2);
    }
}

// An eye pattern as a stream analyser draws it.
void eyeMotif(QPainter &p)
{
    p.setPen(linePen(2, QColor(125, 255, 200, 200)));
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 6; ++k) {
        // Upper and lower curves mirror each other about y = 52. For k = 0 the upper one goes from
        // 58 to 20 and back while the lower goes from 46 to 84. Each further k starts 3 pixels
        // further out and peaks 1 pixel further out, which thickens the outline.
        const qreal spread = 6 + k * 3;
        QPainterPath upper(QPointF(10, 52 + spread));
        upper.cubicTo(QPointF(50, 52 + spread), QPointF(50, 20 - k), QPointF(85, 20 - k));
        upper.cubicTo(QPointF(120, 20 - k), QPointF(120, 52 + spread), QPointF(160, 52 + spread));
        QPainterPath lower(QPointF(10, 52 - spread));
        lower.cubicTo(QPointF(50, 52 - spread), QPointF(50, 84 + k), QPointF(85, 84 + k));
        lower.cubicTo(QPointF(120, 84 + k), QPointF(120, 52 - spread), QPointF(160, 52 - spread));
        p.drawPath(upper);
        p.drawPath(lower);
    }
}

// Nodes registered with one central registry.
void registryMotif(QPainter &p)
{
    const QPointF hub(82, 52);
    const QPointF nodes[] = {{22, 20}, {30, 82}, {140, 18}, {146, 80}, {82, 10}, {82, 96}};
    p.setPen(linePen(2, QColor(255, 255, 255, 170)));
    // Lines come first so that the node discs and the hub, drawn later, cover their ends.
    for (const QPointF &n : nodes)
        p.drawLine(hub, n);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    for (const QPointF &n : nodes)
        p.drawEllipse(n, 6, 6);
    p.setBrush(QColor(96, 165, 250));
    p.drawEllipse(hub, 14, 14);
}

// A router panel: rows of keys, a few of them lit.
void panelMotif(QPainter &p)
{
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 6; ++col) {
            // Of the 18 keys, numbers 1, 6, 11 and 16 are lit, which spreads them unevenly over
            // the three rows.
            const bool lit = (row * 6 + col) % 5 == 1;
            p.setBrush(lit ? QColor(251, 191, 36, 235) : QColor(255, 255, 255, 40));
            p.drawRoundedRect(QRectF(14 + col * 24, 16 + row * 26, 20, 20), 4, 4);
        }
    }
}

// Blocks of a picture shrinking into a compressed stream.
void encoderMotif(QPainter &p)
{
    p.setPen(Qt::NoPen);
    qreal x = 12;
    for (int i = 0; i < 5; ++i) {
        // The side lengths are 30, 25, 20, 15 and 10, each block centred on y = 52. Advancing x by
        // the current size plus 5 keeps the gaps equal while the blocks shrink and fade.
        const qreal s = 30 - i * 5;
        p.setBrush(QColor(255, 255, 255, 230 - i * 30));
        p.drawRoundedRect(QRectF(x, 52 - s / 2, s, s), 3, 3);
        x += s + 5;
    }
    p.setPen(linePen(3));
    for (int i = 0; i < 3; ++i)
        p.drawPolyline(QPolygonF(
            {QPointF(124 + i * 10, 40), QPointF(134 + i * 10, 52), QPointF(124 + i * 10, 64)}));
}

} // namespace

QVector<Background> paintBackgrounds()
{
    return {
        {QStringLiteral("streamgate.png"),
         paintOne(QColor(20, 83, 136), QColor(12, 40, 72), gateMotif)},
        {QStringLiteral("syncmaster.png"),
         paintOne(QColor(120, 53, 15), QColor(50, 24, 10), clockMotif)},
        {QStringLiteral("multiview.png"),
         paintOne(QColor(55, 48, 120), QColor(24, 22, 60), multiviewMotif)},
        {QStringLiteral("audiobridge.png"),
         paintOne(QColor(17, 94, 89), QColor(10, 44, 42), meterMotif)},
        {QStringLiteral("flowprobe.png"),
         paintOne(QColor(22, 60, 40), QColor(10, 30, 22), eyeMotif)},
        {QStringLiteral("registry.png"),
         paintOne(QColor(30, 58, 138), QColor(15, 26, 64), registryMotif)},
        {QStringLiteral("controlpanel.png"),
         paintOne(QColor(64, 64, 72), QColor(28, 28, 34), panelMotif)},
        {QStringLiteral("edgeencoder.png"),
         paintOne(QColor(112, 26, 117), QColor(44, 14, 50), encoderMotif)},
    };
}
