#pragma once

#include "productad.h"

#include <QRectF>
#include <QTimer>
#include <QVector>
#include <QWidget>

class QMouseEvent;
class QPaintEvent;
class QPainter;

// The product banner: one catalogue entry at a time, painted over its background picture,
// with previous, pause and next buttons in the bottom right corner. It moves on every 9 s;
// a click outside the buttons opens the entry's web page.
class ProductAdRotator : public QWidget
{
public:
    explicit ProductAdRotator(QWidget *parent);
    ~ProductAdRotator() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend struct ProductAdRotatorAccess; // tests

    QRectF navButtonRect(const QRectF &area, int index) const;
    QFont headlineFont() const;
    QFont descriptionFont() const;
    // Between the headline and the hint line of the text area.
    QRectF descriptionRect(const QRectF &textArea) const;
    static qreal hintTop(const QRectF &textArea);
    void drawArrow(QPainter &painter, const QRectF &button, bool pointsLeft);

    QVector<ProductAd> ads;
    QTimer rotateTimer;
    QTimer pauseTimer;
    int currentIndex = 0;
};
