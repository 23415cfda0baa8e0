/*
 * Lets QTextLayout break the text and copies out one trimmed piece per line, up to the last
 * permitted one. A maxLines below 1 or a width of zero or less gives an empty list.
 */
#include "widgets/wrappedtext.h"

#include <QFontMetricsF>
#include <QTextLayout>

QStringList wrappedText(const QString &text, const QFont &font, qreal width, int maxLines,
                        QPaintDevice *device)
{
    QStringList lines;
    if (maxLines < 1 || width <= 0)
        return lines;
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how many characters the line takes, so it is set before textLength()
        // is read.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line that fits takes the rest of the text, cut where it runs out.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetricsF(font, device).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}
