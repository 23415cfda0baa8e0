#pragma once

#include "widgets/productadrotator.h"

#include <QMetaObject>

// Lets tests read the banner's state and fire its timers without waiting for them.
struct ProductAdRotatorAccess
{
    static QRectF navButtonRect(const ProductAdRotator &r, const QRectF &area, int index)
    {
        return r.navButtonRect(area, index);
    }
    static QRectF descriptionRect(const ProductAdRotator &r, const QRectF &textArea)
    {
        return r.descriptionRect(textArea);
    }
    static QFont descriptionFont(const ProductAdRotator &r) { return r.descriptionFont(); }
    static qreal hintTop(const QRectF &textArea) { return ProductAdRotator::hintTop(textArea); }
    static int currentIndex(const ProductAdRotator &r) { return r.currentIndex; }
    static QVector<ProductAd> &ads(ProductAdRotator &r) { return r.ads; }
    static QTimer &rotateTimer(ProductAdRotator &r) { return r.rotateTimer; }
    static QTimer &pauseTimer(ProductAdRotator &r) { return r.pauseTimer; }

    // One tick of the repeating rotation timer.
    static void fireRotation(ProductAdRotator &r)
    {
        QMetaObject::invokeMethod(&r.rotateTimer, "timeout", Qt::DirectConnection);
    }
    // The single-shot pause timer running out: it stops, then times out.
    static void endPause(ProductAdRotator &r)
    {
        r.pauseTimer.stop();
        QMetaObject::invokeMethod(&r.pauseTimer, "timeout", Qt::DirectConnection);
    }
};
