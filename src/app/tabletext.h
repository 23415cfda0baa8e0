#pragma once

#include <QString>

class QAbstractItemModel;

// The model's rows as the view shows them (filtered, sorted): a header line, then one line per
// row, the columns separated by tabs; tabs and line breaks inside a text become blanks.
QString tableText(const QAbstractItemModel &model);
