#include "widgets/sortedcompleter.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QCompleter>
#include <QStringList>

#include <algorithm>

namespace {

// The box's texts in case-insensitive order, sorted again only once they are asked for
// after a change: a node's block of thousands of rows then costs one flag, not a re-sort
// of the whole list, and the sort is paid only while the operator types.
class SortedTexts : public QAbstractListModel
{
public:
    SortedTexts(QAbstractItemModel *source, int column, QObject *parent)
        : QAbstractListModel(parent), source(source), column(column)
    {
        connect(source, &QAbstractItemModel::rowsInserted, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::rowsRemoved, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::rowsMoved, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::dataChanged, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::modelReset, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::layoutChanged, this, &SortedTexts::markStale);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : sorted().size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return sorted().value(index.row());
    }

private:
    void markStale()
    {
        if (stale)
            return;
        beginResetModel();
        stale = true;
        texts.clear();
        endResetModel();
    }

    const QStringList &sorted() const
    {
        if (stale) {
            stale = false;
            const int rows = source->rowCount();
            texts.reserve(rows);
            for (int row = 0; row < rows; ++row)
                texts.append(source->index(row, column).data().toString());
            std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
                return QString::compare(a, b, Qt::CaseInsensitive) < 0;
            });
        }
        return texts;
    }

    QAbstractItemModel *source;
    int column;
    mutable bool stale = true;
    mutable QStringList texts;
};

} // namespace

void installSortedCompleter(QComboBox *box)
{
    auto *sorted = new SortedTexts(box->model(), box->modelColumn(), box);
    auto *completer = new QCompleter(sorted, box);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    // The box's own completer goes with it.
    box->setCompleter(completer);
}
