/*
 * Draws a coloured disc whose setters only store state and request a repaint; paintEvent reads
 * both fields, so a colour set while off shows at the next switch-on.
 */
#include "widgets/lightindicator.h"

#include <QPainter>

LightIndicator::LightIndicator(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(16, 16);
}

QSize LightIndicator::sizeHint() const
{
    return {16, 16};
}

void LightIndicator::setOn(bool on)
{
    if (on == this->on)
        return;
    this->on = on;
    update();
}

void LightIndicator::setColor(QColor c)
{
    color = c;
    update();
}

void LightIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? color : QColor(140, 140, 140));
    // The disc is centred: at 40 x 16 it is 16 wide and starts at x = 12.
    const int d = qMin(width(), height());
    painter.drawEllipse((width() - d) / 2, (height() - d) / 2, d, d);
}
