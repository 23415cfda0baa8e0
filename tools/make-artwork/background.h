#pragma once

#include <QImage>
#include <QString>
#include <QVector>

// One banner background: the file name under adbackgrounds/ and the picture, 1920 x 105
// pixels with alpha. The motif sits in the left part, which the banner shows undimmed.
struct Background
{
    QString fileName;
    QImage image;
};

QVector<Background> paintBackgrounds();
