/*
 * Shows a plant's receivers and senders in two tables under one filter, with a salvo panel below,
 * and sends connect and disconnect commands for the selected rows. For a command, the selected ids
 * and the source's snapshot make a PlantPatchPlan, lockCommands() holds the buttons, and run()
 * hands the plan to a PlantPatcher. Its finished signal releases the buttons, tells the source
 * which nodes were concerned and leads to report(). A plan with a problem ends before the lock.
 * The lock is a member, since it must outlast the function that takes it.
 */
#include "app/plantwindow.h"

#include "app/buttonlock.h"
#include "app/plantrows.h"
#include "app/receivertablemodel.h"
#include "app/salvopanel.h"
#include "app/sendertablemodel.h"
#include "app/tabletext.h"
#include "nmos/plantsource.h"
#include "widgets/appidentity.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

PlantWindow::PlantWindow(PlantSource *source, QWidget *parent)
    : QWidget(parent), source(source), receivers(new ReceiverTableModel(source, this)),
      senders(new SenderTableModel(source, this)), receiverRows(new PlantRows(receivers, this)),
      senderRows(new PlantRows(senders, this)), manager(new QNetworkAccessManager(this))
{
    setWindowTitle(tr("Plant"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    filter = new QLineEdit(this);
    filter->setPlaceholderText(tr("Filter"));
    filter->setClearButtonEnabled(true);
    copyButton = new QPushButton(tr("Copy"), this);
    connectButton = new QPushButton(tr("Connect"), this);
    disconnectButton = new QPushButton(tr("Disconnect"), this);
    top->addWidget(filter, 1);
    top->addWidget(connectButton);
    top->addWidget(disconnectButton);
    top->addWidget(copyButton);
    layout->addLayout(top);

    auto *tables = new QSplitter(this);
    receiverTable = buildTable(receiverRows);
    senderTable = buildTable(senderRows);
    tables->addWidget(receiverTable);
    tables->addWidget(senderTable);
    tables->setStretchFactor(0, 3);
    tables->setStretchFactor(1, 2);
    auto *tablesAndSalvos = new QSplitter(Qt::Vertical, this);
    tablesAndSalvos->addWidget(tables);
    auto *settings = new QSettings(QString::fromLatin1(AppIdentity::organisationName),
                                   QString::fromLatin1(AppIdentity::applicationName), this);
    // The panel gets a function, not ids, so each call reads what is selected at that moment. Both
    // tables are built above, so it finds them set.
    tablesAndSalvos->addWidget(new SalvoPanel(
        source, manager, settings,
        [this] {
            return SalvoPanel::Selection {selectedIds(receiverTable), selectedIds(senderTable)};
        },
        this));
    tablesAndSalvos->setStretchFactor(0, 3);
    tablesAndSalvos->setStretchFactor(1, 2);
    layout->addWidget(tablesAndSalvos, 1);
    auto *bottom = new QHBoxLayout;
    counts = new QLabel(this);
    commandStatus = new QLabel(this);
    bottom->addWidget(counts);
    bottom->addStretch(1);
    bottom->addWidget(commandStatus);
    layout->addLayout(bottom);

    for (PlantRows *rows : {receiverRows, senderRows})
        connect(filter, &QLineEdit::textChanged, rows, &PlantRows::setFilterText);
    const auto showCounts = [this] {
        counts->setText(tr("%1 of %2 receivers, %3 of %4 senders")
                            .arg(receiverRows->rowCount())
                            .arg(receivers->rowCount())
                            .arg(senderRows->rowCount())
                            .arg(senders->rowCount()));
    };
    for (PlantRows *rows : {receiverRows, senderRows}) {
        connect(rows, &QAbstractItemModel::modelReset, counts, showCounts);
        connect(rows, &QAbstractItemModel::layoutChanged, counts, showCounts);
    }
    showCounts();
    connect(copyButton, &QPushButton::clicked, this, &PlantWindow::copyShownRows);
    connect(connectButton, &QPushButton::clicked, this, &PlantWindow::connectSelection);
    connect(disconnectButton, &QPushButton::clicked, this, &PlantWindow::disconnectSelection);

    const std::pair<QObject *, const char *> parts[] = {
        {filter, "plantFilter"},
        {receiverTable, "receiverTable"},
        {senderTable, "senderTable"},
        {copyButton, "copyButton"},
        {counts, "plantCounts"},
        {commandStatus, "plantCommandStatus"},
        {connectButton, "plantConnectButton"},
        {disconnectButton, "plantDisconnectButton"},
    };
    for (const auto &[part, name] : parts)
        part->setObjectName(QLatin1String(name));
    resize(1200, 900);
}

PlantWindow::~PlantWindow() = default;

QTableView *PlantWindow::buildTable(PlantRows *rows)
{
    auto *table = new QTableView(this);
    // Goes first: setModel() gives the view a new selection model, and the connection at the end
    // must be to that one.
    table->setModel(rows);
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
    // A change of selection in either table counts; until there is one, currentTable() falls back
    // to the receivers.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, table] { lastUsed = table; });
    return table;
}

QTableView *PlantWindow::currentTable() const
{
    return lastUsed ? lastUsed : receiverTable;
}

// Reads the view's model, so the filter applies; the selection decides only which table is copied,
// not which rows.
void PlantWindow::copyShownRows()
{
    QApplication::clipboard()->setText(tableText(*currentTable()->model()));
}

// selectedRows() lists rows selected in every column, as SelectRows makes them. The id is read
// through the view's own model, so no row number needs mapping. No selection gives an empty list.
QStringList PlantWindow::selectedIds(QTableView *table) const
{
    QStringList ids;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows)
        ids.append(row.data(PlantTableModel::IdRole).toString());
    return ids;
}

void PlantWindow::connectSelection()
{
    // The plan is made from the records as they are at the click. The questions below run their
    // own event loop, in which the source can change, but the routes stay those of the plan.
    PlantPatchPlan plan = PlantPatchPlan::connect(source->snapshot(), selectedIds(senderTable),
                                                  selectedIds(receiverTable));
    if (!plan.problem.isEmpty()) {
        QMessageBox::warning(this, tr("Connect"), plan.problem);
        return;
    }
    // From the questions on: no other command starts while the operator decides.
    lockCommands();
    // Each receiver whose caps rule the sender out says why on its row while the operator
    // decides.
    bool all = false;
    // At most one of all and none becomes true. With three mismatches, No and then NoToAll refuse
    // the first two by their answers and the third without asking; YesToAll at the first leaves
    // all three without a refusal.
    bool none = false;
    for (PlantPatchPlan::Route &route : plan.routes) {
        if (route.capsMismatch.isEmpty())
            continue;
        receivers->setNote(route.receiverId, tr("caps: %1").arg(route.capsMismatch));
        if (!all && !none) {
            // One arg() call fills all three places, so a label that itself contains "%3" is not
            // taken for a place.
            const auto answer = QMessageBox::question(
                this, tr("Connect"),
                tr("%1 does not accept %2: %3.\nPatch it anyway?")
                    .arg(route.receiverLabel, plan.senderLabel, route.capsMismatch),
                QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll,
                QMessageBox::No);
            all = answer == QMessageBox::YesToAll;
            none = answer == QMessageBox::NoToAll;
            if (answer == QMessageBox::No || none)
                route.refusal = tr("skipped, %1").arg(route.capsMismatch);
        } else if (none) {
            route.refusal = tr("skipped, %1").arg(route.capsMismatch);
        }
    }
    // Refused routes stay in the plan, and run() is called even if all are refused: the lock and
    // the notes are let go in its finished handler.
    run(plan, tr("Connect"));
}

void PlantWindow::disconnectSelection()
{
    const PlantPatchPlan plan
        = PlantPatchPlan::disconnect(source->snapshot(), selectedIds(receiverTable));
    if (!plan.problem.isEmpty()) {
        QMessageBox::warning(this, tr("Disconnect"), plan.problem);
        return;
    }
    lockCommands();
    run(plan, tr("Disconnect"));
}

// Counterpart of lock.reset() and commandEnded in run(): a path that calls this must go on to
// run(), or the buttons stay held.
void PlantWindow::lockCommands()
{
    QList<QPushButton *> buttons = commandButtons();
    if (otherButtons)
        buttons += otherButtons();
    lock = std::make_unique<ButtonLock>(buttons);
    emit commandStarted();
}

// The handler captures plan and title by copy, because the references may be gone when the patcher
// finishes.
void PlantWindow::run(const PlantPatchPlan &plan, const QString &title)
{
    auto *patcher = new PlantPatcher(manager, plan, this);
    connect(patcher, &PlantPatcher::finished, this,
            [this, patcher, plan, title](const PlantPatcher::Outcome &outcome) {
                patcher->deleteLater();
                lock.reset();
                emit commandEnded();
                receivers->clearNotes();
                // The nodes are looked up in the records of this moment, for refused and failed
                // routes too. Five receivers on one node give one id; a receiver gone meanwhile
                // reads as a default record, and a device without a node adds nothing.
                QSet<QString> nodes;
                for (const PlantPatchPlan::Route &route : plan.routes) {
                    const PlantReceiver receiver
                        = source->snapshot().receivers().value(route.receiverId);
                    if (const PlantNode *node = source->snapshot().nodeOfDevice(receiver.deviceId))
                        nodes.insert(node->id);
                }
                source->patched(nodes);
                // Comes last, since its message box waits for the operator: by now the buttons are
                // released and the source has been told.
                report(title, plan, outcome);
            });
    // Started after the connection, so that even an immediate finish is handled.
    patcher->start();
}

// The status line gets the count every time; a box follows just for failures or skips. 3 patched
// and 1 skipped open an information box, 1 failed a warning.
void PlantWindow::report(const QString &title, const PlantPatchPlan &plan,
                         const PlantPatcher::Outcome &outcome)
{
    // An empty senderId is read as a plan that switches receivers off. tr() fills in %n, then
    // arg() the sender's label.
    const QString done = plan.senderId.isEmpty()
        ? tr("%n receiver(s) switched off.", nullptr, outcome.patched.size())
        : tr("%n receiver(s) patched to %1.", nullptr, outcome.patched.size())
              .arg(plan.senderLabel);
    commandStatus->setText(done);
    if (outcome.failed.isEmpty() && outcome.skipped.isEmpty())
        return;
    QString text = done;
    if (!outcome.failed.isEmpty())
        text += QLatin1String("\n\n") + tr("Failed:") + QLatin1String("\n")
            + outcome.failed.join(QLatin1Char('\n'));
    if (!outcome.skipped.isEmpty())
        text += QLatin1String("\n\n") + tr("Not patched:") + QLatin1String("\n")
            + outcome.skipped.join(QLatin1Char('\n'));
    if (outcome.failed.isEmpty())
        QMessageBox::information(this, title, text);
    else
        QMessageBox::warning(this, title, text);
}
