/*
 * Maps the rows of a source table to the rows on display through three vectors: order holds all
 * source rows sorted, matching flags them by source row, and shown is order reduced to the flagged
 * ones. Changes from the source, the sort or the filter update order and matching, then
 * showMatching() rebuilds shown. Small changes run between beginChange() and endChange(), which
 * carry persistent indexes over by id. Large resets go through a background sort that ends in a
 * model reset; changes arriving during it only set sortedStale, which makes onSorted() run it
 * again.
 */
#include "app/plantrows.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <iterator>
#include <numeric>

PlantRows::PlantRows(PlantTableModel *source, QObject *parent)
    : QAbstractTableModel(parent), source(source)
{
    connect(source, &QAbstractItemModel::dataChanged, this, &PlantRows::onDataChanged);
    connect(source, &QAbstractItemModel::rowsInserted, this, &PlantRows::onRowsInserted);
    // Rows go from the source only after this has noted the ids of what the view holds on to.
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &PlantRows::beginChange);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &PlantRows::onRowsRemoved);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &PlantRows::beginResetModel);
    connect(source, &QAbstractItemModel::modelReset, this, &PlantRows::onReset);
    connect(source, &PlantTableModel::allTextsMade, this, &PlantRows::onAllTextsMade);
    if (source->rowCount() > rowsSortedAtOnce)
        sortInBackground();
    else
        replaceAll();
}

void PlantRows::onReset()
{
    if (source->rowCount() <= rowsSortedAtOnce) {
        replaceAll();
        endResetModel();
        return;
    }
    // These still number the rows from before the reset. Views see an empty table until onSorted()
    // resets the model a second time.
    order.clear();
    matching.clear();
    shown.clear();
    endResetModel();
    sortInBackground();
}

// Runs on a pool thread, so it is static and works only on the rows and settings handed to it,
// never on the members or the source.
PlantRows::Sorted PlantRows::sorted(const QVector<PlantTableModel::Row> &rows, int column,
                                    Qt::SortOrder sortOrder, const QString &filter)
{
    Sorted sorted;
    const int count = rows.size();
    const QStringMatcher matcher(filter, Qt::CaseInsensitive);
    sorted.order.resize(count);
    sorted.matching.resize(count);
    std::vector<QString> keys(count);
    // The rows share their equal texts: each is case folded once, and equal keys then
    // compare as one.
    QHash<const void *, QString> folded;
    for (int row = 0; row < count; ++row) {
        const QStringList &texts = rows.at(row).texts;
        sorted.order[row] = row;
        // A row that does not hold the column yet gets an empty key, so such rows stay in source
        // order among themselves.
        const QString &key = column >= 0 && column < texts.size() ? texts.at(column) : QString();
        auto known = folded.find(key.constData());
        if (known == folded.end())
            known = folded.insert(key.constData(), key.toCaseFolded());
        keys[row] = *known;
        bool matches = filter.isEmpty();
        for (int i = 0; !matches && i < texts.size(); ++i)
            matches = matcher.indexIn(texts.at(i)) >= 0;
        sorted.matching[row] = matches;
    }
    const bool ascending = sortOrder == Qt::AscendingOrder;
    // Equal keys fall back to the source row, as std::sort is not stable. Keys b, a, a give the
    // order 1, 2, 0 ascending and 0, 1, 2 descending.
    std::sort(sorted.order.begin(), sorted.order.end(), [&keys, ascending](int left, int right) {
        const int order = keys[left].compare(keys[right]);
        if (order != 0)
            return ascending ? order < 0 : order > 0;
        return left < right;
    });
    return sorted;
}

void PlantRows::sortInBackground()
{
    // Cleared here because the run takes the current rows, sort and filter; only what changes from
    // now on makes its result stale.
    sortedStale = false;
    if (!sorting) {
        sorting = new QFutureWatcher<Sorted>(this);
        connect(sorting, &QFutureWatcherBase::finished, this, &PlantRows::onSorted);
    }
    sorting->setFuture(
        QtConcurrent::run(&PlantRows::sorted, source->allRows(), sortColumn, sortOrder, filter));
}

void PlantRows::onSorted()
{
    // The result numbers rows as they were when the run began, so after a change it is dropped and
    // the sort repeated. The watcher is kept, and isSorting() stays true throughout.
    if (sortedStale) {
        sortInBackground();
        return;
    }
    Sorted result = sorting->result();
    // Deleted later because this slot is called from the watcher's own signal.
    sorting->deleteLater();
    sorting = nullptr;
    beginResetModel();
    order = std::move(result.order);
    matching = std::move(result.matching);
    showMatching();
    endResetModel();
}

bool PlantRows::needsAllTexts() const
{
    return sortColumn != PlantTableModel::firstColumn || !filter.isEmpty();
}

void PlantRows::onAllTextsMade()
{
    if (sorting) {
        sortedStale = true;
        return;
    }
    // Sorted or filtered by the first column alone meanwhile: once more with every text.
    if (sortedStale || needsAllTexts()) {
        sortInBackground();
        return;
    }
    // The order still holds, but the other columns now have texts to paint. An empty table is left
    // out as it has no last row to name.
    if (!shown.empty())
        emit dataChanged(index(0, 0), index(int(shown.size()) - 1, columnCount() - 1));
}

int PlantRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown.size());
}

int PlantRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : source->columnCount();
}

QVariant PlantRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(shown.size()))
        return {};
    return source->data(source->index(shown[index.row()], index.column()), role);
}

QVariant PlantRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    return source->headerData(section, orientation, role);
}

void PlantRows::sort(int column, Qt::SortOrder order)
{
    // Only noted for now: the column's texts are not there to sort by. onAllTextsMade() takes it
    // up.
    if (!source->hasAllTexts() && column != PlantTableModel::firstColumn) {
        sortColumn = column;
        sortOrder = order;
        sortedStale = true;
        return;
    }
    if (sorting) {
        sortColumn = column;
        sortOrder = order;
        sortedStale = true;
        return;
    }
    beginChange();
    sortColumn = column;
    sortOrder = order;
    replaceAll();
    endChange();
}

void PlantRows::setFilterText(const QString &text)
{
    if (text == filter)
        return;
    if (sorting || !source->hasAllTexts()) {
        filter = text;
        filterMatcher = QStringMatcher(text, Qt::CaseInsensitive);
        sortedStale = true;
        return;
    }
    // A row without the old text cannot hold a longer one containing it, so its flag stays 0.
    // Going from "cam" to "cam1" checks the shown rows only, while "cam" to "ca" checks all. The
    // sort order does not depend on the filter and is left alone.
    const bool narrower = !filter.isEmpty() && text.contains(filter, Qt::CaseInsensitive);
    beginChange();
    filter = text;
    filterMatcher = QStringMatcher(text, Qt::CaseInsensitive);
    // Typing on narrows what is shown: only the rows shown need another look.
    if (narrower) {
        matchRows(shown);
    } else {
        std::vector<int> all(matching.size());
        std::iota(all.begin(), all.end(), 0);
        matchRows(all);
    }
    showMatching();
    endChange();
}

void PlantRows::matchRows(const std::vector<int> &rows)
{
    if (filter.isEmpty()) {
        for (int row : rows)
            matching[row] = 1;
        return;
    }
    // A plant's rows are looked at on every core: each key must show within a frame or two.
    constexpr int rowsPerTask = 4096;
    std::vector<int> starts;
    for (int at = 0; at < int(rows.size()); at += rowsPerTask)
        starts.push_back(at);
    // Each task writes the flags of its own rows, which needs distinct rows and a vector of char,
    // as vector<bool> packs neighbours into shared bits. For 10000 rows the tasks start at 0, 4096
    // and 8192. The call returns once all are done, so the filter cannot change meanwhile.
    QtConcurrent::blockingMap(starts, [this, &rows](int start) {
        const int end = std::min(start + rowsPerTask, int(rows.size()));
        for (int i = start; i < end; ++i)
            matching[rows[i]] = matches(rows[i]);
    });
}

// Has to order exactly as the sorts in sorted(), replaceAll() and onRowsInserted() do, because
// replace() and the merge rely on order already being sorted this way.
bool PlantRows::lessThan(int left, int right) const
{
    const int order = source->text(left, sortColumn)
                          .toCaseFolded()
                          .compare(source->text(right, sortColumn).toCaseFolded());
    if (order != 0)
        return sortOrder == Qt::AscendingOrder ? order < 0 : order > 0;
    return left < right;
}

bool PlantRows::matches(int sourceRow) const
{
    if (filter.isEmpty())
        return true;
    for (int column = 0; column < source->columnCount(); ++column) {
        if (filterMatcher.indexIn(source->text(sourceRow, column)) >= 0)
            return true;
    }
    return false;
}

void PlantRows::beginChange()
{
    // Does nothing when a change is already open. During a background sort no layout change is
    // opened, since that ends in a reset.
    if (changing || sorting)
        return;
    changing = true;
    emit layoutAboutToBeChanged();
    // Listed after the signal because a selection model creates persistent indexes in answer to
    // it. The ids are read while shown still fits the source's rows.
    persistent = persistentIndexList();
    persistentIds.clear();
    for (const QModelIndex &index : qAsConst(persistent))
        persistentIds.append(source->idAt(shown[index.row()]));
}

void PlantRows::endChange()
{
    QModelIndexList moved;
    if (!persistent.isEmpty()) {
        // The inverse of shown: with shown 4, 0, 2, source row 4 maps to row 0, row 0 to 1 and row
        // 2 to 2, the rest to -1. Indexes whose row is filtered out or gone become invalid.
        // matching must already have the source's new row count.
        std::vector<int> rowOfSource(matching.size(), -1);
        for (int row = 0; row < int(shown.size()); ++row)
            rowOfSource[shown[row]] = row;
        for (int i = 0; i < persistent.size(); ++i) {
            const int sourceRow = source->rowOf(persistentIds.at(i));
            const int row = sourceRow < 0 ? -1 : rowOfSource[sourceRow];
            moved.append(row < 0 ? QModelIndex() : index(row, persistent.at(i).column()));
        }
        changePersistentIndexList(persistent, moved);
    }
    persistent.clear();
    persistentIds.clear();
    changing = false;
    emit layoutChanged();
}

// Needs distinct rows and matching already sized for them. All are taken out before any is put
// back, because a row with changed texts left in place would break the sorted order that the
// binary search needs.
void PlantRows::replace(const QVector<int> &sourceRows)
{
    std::vector<char> moving(matching.size(), 0);
    for (int row : sourceRows)
        moving[row] = 1;
    order.erase(std::remove_if(order.begin(), order.end(), [&](int row) { return moving[row]; }),
                order.end());
    const auto less = [this](int left, int right) { return lessThan(left, right); };
    for (int row : sourceRows) {
        order.insert(std::upper_bound(order.begin(), order.end(), row, less), row);
        matching[row] = matches(row);
    }
    showMatching();
}

void PlantRows::replaceAll()
{
    const int rows = source->rowCount();
    order.resize(rows);
    matching.resize(rows);
    for (int row = 0; row < rows; ++row) {
        order[row] = row;
        matching[row] = matches(row);
    }
    // Case folded once per row rather than in every comparison.
    std::vector<QString> keys(rows);
    for (int row = 0; row < rows; ++row)
        keys[row] = source->text(row, sortColumn).toCaseFolded();
    const bool ascending = sortOrder == Qt::AscendingOrder;
    std::sort(order.begin(), order.end(), [&keys, ascending](int left, int right) {
        const int order = keys[left].compare(keys[right]);
        if (order != 0)
            return ascending ? order < 0 : order > 0;
        return left < right;
    });
    showMatching();
}

void PlantRows::showMatching()
{
    shown.clear();
    for (int row : order) {
        if (matching[row])
            shown.push_back(row);
    }
}

void PlantRows::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (sorting) {
        sortedStale = true;
        return;
    }
    QVector<int> rows;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        rows.append(row);
    // No dataChanged is passed on; the layoutChanged from endChange() makes the views read the
    // rows again.
    beginChange();
    // A large span is sorted again as a whole rather than row by row.
    if (rows.size() > 64)
        replaceAll();
    else
        replace(rows);
    endChange();
}

void PlantRows::onRowsInserted(const QModelIndex &, int first, int last)
{
    if (sorting) {
        sortedStale = true;
        return;
    }
    beginChange();
    // The numbers already in order are not shifted, so this relies on new rows coming at the end
    // of the source.
    matching.resize(source->rowCount());
    // True from 65 rows on, the same limit as in onDataChanged().
    if (last - first >= 64) {
        // Many rows (a plant coming in slices): sorted among themselves, then merged in.
        std::vector<int> added;
        std::vector<QString> keys(last - first + 1);
        for (int row = first; row <= last; ++row) {
            added.push_back(row);
            keys[row - first] = source->text(row, sortColumn).toCaseFolded();
            matching[row] = matches(row);
        }
        const bool ascending = sortOrder == Qt::AscendingOrder;
        std::sort(added.begin(), added.end(), [&](int left, int right) {
            const int order = keys[left - first].compare(keys[right - first]);
            if (order != 0)
                return ascending ? order < 0 : order > 0;
            return left < right;
        });
        std::vector<int> merged;
        merged.reserve(order.size() + added.size());
        std::merge(order.begin(), order.end(), added.begin(), added.end(),
                   std::back_inserter(merged),
                   [this](int left, int right) { return lessThan(left, right); });
        order.swap(merged);
        showMatching();
    } else {
        QVector<int> rows;
        for (int row = first; row <= last; ++row)
            rows.append(row);
        replace(rows);
    }
    endChange();
}

void PlantRows::onRowsRemoved(const QModelIndex &, int first, int last)
{
    if (sorting) {
        sortedStale = true;
        return;
    }
    // The layout change was opened by beginChange() before the source dropped the rows. Removing
    // rows 2 to 3 turns order 5, 2, 0, 3, 1, 4 into 3, 0, 1, 2. The rest keep their relative
    // order, so no sorting is needed.
    const int count = last - first + 1;
    std::vector<int> kept;
    kept.reserve(order.size());
    for (int row : order) {
        if (row < first)
            kept.push_back(row);
        else if (row > last)
            kept.push_back(row - count);
    }
    order.swap(kept);
    matching.erase(matching.begin() + first, matching.begin() + last + 1);
    showMatching();
    endChange();
}
