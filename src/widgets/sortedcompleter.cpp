#include "widgets/sortedcompleter.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QCompleter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The text as QString::compare(..., Qt::CaseInsensitive) sees it, each code point folded, so
// that texts are ordered by a plain comparison of their keys: folding both sides at every
// comparison made sorting a hundred thousand texts take most of a second.
QString foldedKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(ushort(code), text.at(++i).unicode());
        code = QChar::toCaseFolded(code);
        if (QChar::requiresSurrogates(code)) {
            key.append(QChar(QChar::highSurrogate(code)));
            key.append(QChar(QChar::lowSurrogate(code)));
        } else {
            key.append(QChar(ushort(code)));
        }
    }
    return key;
}

struct Entry
{
    QString key;
    QString text;
};

bool byKey(const Entry &a, const Entry &b)
{
    return a.key < b.key;
}

// The box's texts in case-insensitive order. Rows going in or out are merged into the
// sorted copy (a block of k rows costs k log n comparisons and one pass of cheap moves), so a
// long list that grows in blocks is never sorted again as a whole; other changes make the
// copy stale, and it is sorted again only once a completion asks for it.
class SortedTexts : public QAbstractListModel
{
public:
    SortedTexts(QAbstractItemModel *source, int column, QObject *parent)
        : QAbstractListModel(parent), source(source), column(column)
    {
        connect(source, &QAbstractItemModel::rowsInserted, this, &SortedTexts::rowsInserted);
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &SortedTexts::rowsAboutToBeRemoved);
        connect(source, &QAbstractItemModel::rowsMoved, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::dataChanged, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::modelReset, this, &SortedTexts::markStale);
        connect(source, &QAbstractItemModel::layoutChanged, this, &SortedTexts::markStale);
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(sorted().size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const std::vector<Entry> &entries = sorted();
        return index.row() < int(entries.size()) ? entries[size_t(index.row())].text : QString();
    }

private:
    // The source's rows first to last, in key order.
    std::vector<Entry> sourceEntries(int first, int last) const
    {
        std::vector<Entry> rows;
        rows.reserve(size_t(last - first + 1));
        for (int row = first; row <= last; ++row) {
            const QString text = source->index(row, column).data().toString();
            rows.push_back({foldedKey(text), text});
        }
        std::sort(rows.begin(), rows.end(), byKey);
        return rows;
    }

    void rowsInserted(const QModelIndex &parent, int first, int last)
    {
        if (parent.isValid() || stale)
            return;
        std::vector<Entry> fresh = sourceEntries(first, last);
        beginResetModel();
        if (fresh.size() == 1) {
            // A box fills a row at a time: in place, without a second copy of the entries.
            entries.insert(std::upper_bound(entries.begin(), entries.end(), fresh.front(), byKey),
                           std::move(fresh.front()));
        } else {
            std::vector<Entry> merged;
            merged.reserve(entries.size() + fresh.size());
            auto kept = entries.begin();
            for (Entry &entry : fresh) {
                const auto next = std::upper_bound(kept, entries.end(), entry, byKey);
                std::move(kept, next, std::back_inserter(merged));
                merged.push_back(std::move(entry));
                kept = next;
            }
            std::move(kept, entries.end(), std::back_inserter(merged));
            entries.swap(merged);
        }
        endResetModel();
    }

    void rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
    {
        if (parent.isValid() || stale)
            return;
        const std::vector<Entry> gone = sourceEntries(first, last);
        beginResetModel();
        std::vector<Entry> kept;
        kept.reserve(entries.size() - std::min(entries.size(), gone.size()));
        auto from = entries.begin();
        for (auto group = gone.cbegin(); group != gone.cend();) {
            // The texts going whose key is this one; several only for texts that differ in case.
            const auto groupEnd = std::upper_bound(group, gone.cend(), *group, byKey);
            QStringList texts;
            for (auto entry = group; entry != groupEnd; ++entry)
                texts.append(entry->text);
            const auto equal = std::equal_range(from, entries.end(), *group, byKey);
            std::move(from, equal.first, std::back_inserter(kept));
            for (auto entry = equal.first; entry != equal.second; ++entry) {
                if (!texts.removeOne(entry->text))
                    kept.push_back(std::move(*entry));
            }
            from = equal.second;
            group = groupEnd;
        }
        std::move(from, entries.end(), std::back_inserter(kept));
        entries.swap(kept);
        endResetModel();
    }

    void markStale()
    {
        if (stale)
            return;
        beginResetModel();
        stale = true;
        entries.clear();
        endResetModel();
    }

    const std::vector<Entry> &sorted() const
    {
        if (stale) {
            stale = false;
            const int rows = source->rowCount();
            entries = rows > 0 ? sourceEntries(0, rows - 1) : std::vector<Entry>();
        }
        return entries;
    }

    QAbstractItemModel *source;
    int column;
    mutable bool stale = true;
    mutable std::vector<Entry> entries;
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
