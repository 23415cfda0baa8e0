#pragma once

#include <QFont>
#include <QRectF>

class QWidget;

// Where the banner's parts go: the picture on the left, the headline, description and hint
// lines over the shade to its right, the previous, pause and next buttons (index 0 to 2) in
// the bottom right corner. Taken from the banner's contents rectangle and font.
class ProductAdLayout
{
public:
    explicit ProductAdLayout(const QWidget &banner);

    QRectF area() const { return frameArea; }
    qreal pictureWidth() const;
    QRectF textArea() const;
    QFont headlineFont() const { return headline; }
    QFont descriptionFont() const { return description; }
    // Between the headline and the hint line of the text area.
    QRectF descriptionRect() const;
    QRectF hintRect() const;
    QRectF navButtonRect(int index) const;

private:
    qreal hintTop() const;

    QRectF frameArea;
    QFont headline;
    QFont description;
    qreal headlineHeight;
};
