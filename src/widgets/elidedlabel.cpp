/*
 * Keeps the complete text apart from the shortened one that QLabel shows, and shortens it afresh
 * whenever the text or the width changes.
 */
#include "widgets/elidedlabel.h"

#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    // Ignoring the width hint keeps the displayed text from influencing the layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setFullText(const QString &text)
{
    full = text;
    setToolTip(text);
    showElided();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showElided();
}

void ElidedLabel::showElided()
{
    const int room = contentsRect().width();
    setText(fontMetrics().elidedText(full, Qt::ElideRight, room));
}
