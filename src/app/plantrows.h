#pragma once

#include "app/planttablemodel.h"

#include <QAbstractTableModel>
#include <QFutureWatcher>
#include <QModelIndexList>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVector>

#include <vector>

// A plant table as the view shows it: filtered and sorted. QSortFilterProxyModel took seconds
// on a plant's hundred thousand rows, row by row through variants, one removal signal per
// range; this one keeps every row's place in the sort order and whether it matches the
// filter, reorders as one layout change, and keeps the view's selection on its ids. A whole
// plant's rows (the source reset with many) are sorted on the thread pool, and shown once
// sorted; by their first column, the only one they may hold at first, until all their texts
// are made.
class PlantRows : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Up to this many rows are sorted at once on the window's thread after a reset.
    static constexpr int rowsSortedAtOnce = 2048;

    explicit PlantRows(PlantTableModel *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The rows shown are those where any column holds the text, case aside; all when empty.
    void setFilterText(const QString &text);

    // Whether the rows are being sorted off the window's thread, none shown meanwhile.
    bool isSorting() const { return sorting != nullptr; }
    // Whether the source's rows hold every text yet: a filter or another column's sort asked
    // for before then is taken up once they do.
    bool hasAllTexts() const { return source->hasAllTexts(); }

private:
    struct Sorted
    {
        std::vector<int> order;
        std::vector<char> matching;
    };
    static Sorted sorted(const QVector<PlantTableModel::Row> &rows, int column,
                         Qt::SortOrder sortOrder, const QString &filter);
    void onReset();
    void sortInBackground();
    void onSorted();
    void onAllTextsMade();
    // Whether the sort or the filter reads more than the first column.
    bool needsAllTexts() const;
    bool lessThan(int left, int right) const;
    bool matches(int sourceRow) const;
    // matching for these source rows anew.
    void matchRows(const std::vector<int> &rows);
    void beginChange();
    // Places these source rows anew (their texts changed or they came), or all of them.
    void replace(const QVector<int> &sourceRows);
    void replaceAll();
    void showMatching();
    void endChange();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);

    PlantTableModel *source;
    int sortColumn = 0;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QString filter;
    QStringMatcher filterMatcher;
    std::vector<int> order; // every source row, in the sort order
    std::vector<char> matching; // by source row
    std::vector<int> shown; // the source rows of the rows shown
    // Between beginChange() and endChange(): the persistent indexes and their rows' ids.
    QModelIndexList persistent;
    QStringList persistentIds;
    bool changing = false;
    QFutureWatcher<Sorted> *sorting = nullptr;
    // The source, the sort or the filter changed while sorting, or while the source's rows
    // held their first column only: sorted again.
    bool sortedStale = false;
};
