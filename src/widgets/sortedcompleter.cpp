#include "widgets/sortedcompleter.h"

#include <QComboBox>
#include <QCompleter>
#include <QSortFilterProxyModel>

void installSortedCompleter(QComboBox *box)
{
    auto *sorted = new QSortFilterProxyModel(box);
    sorted->setSourceModel(box->model());
    sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    sorted->setDynamicSortFilter(true);
    sorted->sort(box->modelColumn());

    auto *completer = new QCompleter(sorted, box);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCompletionColumn(box->modelColumn());
    // The box's own completer goes with it.
    box->setCompleter(completer);
}
