#pragma once

#include "productad.h"
#include "productadlayout.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;
class QPainter;

// The product banner: one catalogue entry at a time, painted over its background picture,
// with previous, pause and next buttons in the bottom right corner. It moves on every 9 s;
// a click outside the buttons opens the entry's web page. Its timers are children named
// "rotateTimer" and "pauseTimer".
class ProductAdRotator : public QWidget
{
public:
    explicit ProductAdRotator(QWidget *parent, const QVector<ProductAd> &ads = {});
    ~ProductAdRotator() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The entries shown in turn: the product catalogue unless others were given.
    const QVector<ProductAd> &entries() const { return ads; }
    int currentIndex() const { return current; }
    ProductAdLayout layout() const { return ProductAdLayout(*this); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static void drawArrow(QPainter &painter, const QRectF &button, bool pointsLeft);

    QVector<ProductAd> ads;
    QTimer rotateTimer {this};
    QTimer pauseTimer {this};
    int current = 0;
};
