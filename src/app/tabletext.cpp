/*
 * Turns a table model into tab-separated text, each line ending in a line feed, so a model without
 * rows still gives its header line.
 */
#include "app/tabletext.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString cell(QString text)
{
    // Each character is replaced on its own, so a carriage return with its line feed becomes two
    // blanks.
    static const QRegularExpression breaks(QStringLiteral("[\t\r\n]"));
    return text.replace(breaks, QStringLiteral(" "));
}

} // namespace

QString tableText(const QAbstractItemModel &model)
{
    const int columns = model.columnCount();
    QStringList fields;
    for (int column = 0; column < columns; ++column)
        fields.append(cell(model.headerData(column, Qt::Horizontal).toString()));
    QString text = fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int row = 0; row < model.rowCount(); ++row) {
        fields.clear();
        for (int column = 0; column < columns; ++column)
            fields.append(cell(model.index(row, column).data().toString()));
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}
