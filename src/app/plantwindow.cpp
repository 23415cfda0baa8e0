#include "app/plantwindow.h"

#include "app/receivertablemodel.h"
#include "app/sendertablemodel.h"
#include "app/tabletext.h"
#include "nmos/plantsource.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

PlantWindow::PlantWindow(PlantSource *source, QWidget *parent)
    : QWidget(parent), source(source), receivers(new ReceiverTableModel(source, this)),
      senders(new SenderTableModel(source, this)), receiverRows(new QSortFilterProxyModel(this)),
      senderRows(new QSortFilterProxyModel(this))
{
    setWindowTitle(tr("Plant"));
    receiverRows->setSourceModel(receivers);
    senderRows->setSourceModel(senders);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    filter = new QLineEdit(this);
    filter->setPlaceholderText(tr("Filter"));
    filter->setClearButtonEnabled(true);
    copyButton = new QPushButton(tr("Copy"), this);
    top->addWidget(filter, 1);
    top->addWidget(copyButton);
    layout->addLayout(top);

    auto *tables = new QSplitter(this);
    receiverTable = buildTable(receiverRows);
    senderTable = buildTable(senderRows);
    tables->addWidget(receiverTable);
    tables->addWidget(senderTable);
    tables->setStretchFactor(0, 3);
    tables->setStretchFactor(1, 2);
    layout->addWidget(tables, 1);
    counts = new QLabel(this);
    layout->addWidget(counts);

    for (QSortFilterProxyModel *rows : {receiverRows, senderRows}) {
        rows->setFilterKeyColumn(-1);
        rows->setFilterCaseSensitivity(Qt::CaseInsensitive);
        rows->setSortCaseSensitivity(Qt::CaseInsensitive);
        connect(filter, &QLineEdit::textChanged, rows,
                &QSortFilterProxyModel::setFilterFixedString);
    }
    const auto showCounts = [this] {
        counts->setText(tr("%1 of %2 receivers, %3 of %4 senders")
                            .arg(receiverRows->rowCount())
                            .arg(receivers->rowCount())
                            .arg(senderRows->rowCount())
                            .arg(senders->rowCount()));
    };
    for (QAbstractItemModel *rows : {static_cast<QAbstractItemModel *>(receiverRows),
                                     static_cast<QAbstractItemModel *>(senderRows)}) {
        connect(rows, &QAbstractItemModel::rowsInserted, counts, showCounts);
        connect(rows, &QAbstractItemModel::rowsRemoved, counts, showCounts);
        connect(rows, &QAbstractItemModel::modelReset, counts, showCounts);
        connect(rows, &QAbstractItemModel::layoutChanged, counts, showCounts);
    }
    showCounts();
    connect(copyButton, &QPushButton::clicked, this, &PlantWindow::copyShownRows);

    const std::pair<QObject *, const char *> parts[] = {
        {filter, "plantFilter"},    {receiverTable, "receiverTable"}, {senderTable, "senderTable"},
        {copyButton, "copyButton"}, {counts, "plantCounts"},
    };
    for (const auto &[part, name] : parts)
        part->setObjectName(QLatin1String(name));
    resize(1200, 700);
}

QTableView *PlantWindow::buildTable(QSortFilterProxyModel *proxy)
{
    auto *table = new QTableView(this);
    table->setModel(proxy);
    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::AscendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Fixed row heights: a plant's rows are never measured one by one.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, table] { lastUsed = table; });
    return table;
}

QTableView *PlantWindow::currentTable() const
{
    return lastUsed ? lastUsed : receiverTable;
}

void PlantWindow::copyShownRows()
{
    QApplication::clipboard()->setText(tableText(*currentTable()->model()));
}
