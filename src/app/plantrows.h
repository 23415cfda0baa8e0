#pragma once

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QString>
#include <QStringList>
#include <QStringMatcher>
#include <QVector>

#include <vector>

class PlantTableModel;

// A plant table as the view shows it: filtered and sorted. QSortFilterProxyModel took seconds
// on a plant's hundred thousand rows, row by row through variants, one removal signal per
// range; this one keeps every row's place in the sort order and whether it matches the
// filter, reorders as one layout change, and keeps the view's selection on its ids.
class PlantRows : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PlantRows(PlantTableModel *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The rows shown are those where any column holds the text, case aside; all when empty.
    void setFilterText(const QString &text);

private:
    bool lessThan(int left, int right) const;
    bool matches(int sourceRow) const;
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
};
