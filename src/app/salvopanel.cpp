/*
 * Lets the operator keep salvos, edit their routes and take them now or at a set time. The store
 * holds the salvos: edits work on a copy and put it back, and its changed signal refills the list
 * and then the route table. A take is checked against the current plant snapshot, started as a
 * SalvoTake and tracked in a tree, whose rows follow the take's signals and a one-second timer.
 * List rows, tree children and routes are matched by index, so their orders must stay the same.
 */
#include "app/salvopanel.h"

#include "app/salvocheck.h"
#include "app/salvofile.h"
#include "app/salvostore.h"
#include "app/salvotake.h"
#include "nmos/plantsource.h"
#include "nmos/receiverstager.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The values are the indexes of the entries in the timing box, so they must keep the order in
// which buildTakeColumn adds them.
enum Timing { Now, InSeconds, AtTime };
// The columns of the take tree, in the order of its header labels.
enum TakeColumn { TakeName, TakeState, TakeDetail };

QPushButton *button(const QString &text, const char *name, QWidget *parent, QLayout *layout)
{
    auto *pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(QLatin1String(name));
    layout->addWidget(pushButton);
    return pushButton;
}

// Shows the label kept in the salvo, so a sender that the plant does not list still has a name.
QString senderText(const SalvoRoute &route)
{
    return route.isOff() ? SalvoPanel::tr("off") : route.senderLabel;
}

// "Monitor 1 @ studio-rx-1 ← Camera 1".
QString routeText(const SalvoCheck::Route &route)
{
    // Without a node label the "@" part is left out, giving "Monitor 1 ← Camera 1".
    const QString receiver = route.nodeLabel.isEmpty()
        ? route.route.receiverLabel
        : SalvoPanel::tr("%1 @ %2").arg(route.route.receiverLabel, route.nodeLabel);
    return receiver + QStringLiteral(" ← ") + senderText(route.route);
}

} // namespace

// The columns are built first because showSalvos fills widgets they create. The selection is kept
// as a function and asked anew at each use, so the panel holds no copy of it that could go stale.
SalvoPanel::SalvoPanel(PlantSource *source, QNetworkAccessManager *manager, QSettings *settings,
                       SelectionOf selection, QWidget *parent)
    : QWidget(parent), source(source), manager(manager), salvos(new SalvoStore(settings, this)),
      selection(std::move(selection)), concurrency(ReceiverStager::defaultConcurrency)
{
    // Lets takeStarted and takeFinished carry the pointer through queued connections and QVariant.
    qRegisterMetaType<SalvoTake *>();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::pair<QString, void (SalvoPanel::*)(QWidget *)> columns[] = {
        {tr("Salvos"), &SalvoPanel::buildSalvoColumn},
        {tr("Routes"), &SalvoPanel::buildRouteColumn},
        {tr("Takes"), &SalvoPanel::buildTakeColumn},
    };
    for (const auto &[title, build] : columns) {
        auto *box = new QGroupBox(title, this);
        (this->*build)(box);
        // The titles are compared in translated form on both sides. The spare width is shared
        // 2:4:5, with the most for the takes.
        layout->addWidget(box, title == tr("Salvos") ? 2 : title == tr("Routes") ? 4 : 5);
    }

    connect(salvos, &SalvoStore::changed, this, &SalvoPanel::showSalvos);
    salvos->load();
    // Called outright, so the list and the table are filled whether or not load() emits changed.
    showSalvos();

    // The time left in a take's row changes without any signal from the take, so it is worked out
    // again each second.
    auto *countdown = new QTimer(this);
    countdown->setInterval(1000);
    connect(countdown, &QTimer::timeout, this, &SalvoPanel::showCountdowns);
    countdown->start();
}

void SalvoPanel::buildSalvoColumn(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    salvoList = new QListWidget(column);
    salvoList->setObjectName(QStringLiteral("salvoList"));
    layout->addWidget(salvoList, 1);
    auto *buttons = new QGridLayout;
    auto *row = new QHBoxLayout;
    connect(button(tr("Save salvo…"), "saveSalvoButton", column, row), &QPushButton::clicked, this,
            &SalvoPanel::saveClicked);
    connect(button(tr("Delete"), "deleteSalvoButton", column, row), &QPushButton::clicked, this,
            &SalvoPanel::deleteClicked);
    buttons->addLayout(row, 0, 0);
    row = new QHBoxLayout;
    connect(button(tr("Export…"), "exportSalvosButton", column, row), &QPushButton::clicked, this,
            &SalvoPanel::exportClicked);
    connect(button(tr("Import…"), "importSalvosButton", column, row), &QPushButton::clicked, this,
            &SalvoPanel::importClicked);
    buttons->addLayout(row, 1, 0);
    layout->addLayout(buttons);
    // Also fires when code changes the current row, unless the list's signals are blocked as in
    // showSalvos.
    connect(salvoList, &QListWidget::currentRowChanged, this, &SalvoPanel::showRoutes);
}

void SalvoPanel::buildRouteColumn(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    routeTable = new QTableWidget(0, 3, column);
    routeTable->setObjectName(QStringLiteral("salvoRouteTable"));
    routeTable->setHorizontalHeaderLabels({tr("Receiver"), tr("Node"), tr("Sender")});
    // Whole rows are selected because selectedRouteRows asks the selection for complete rows and
    // uses their numbers as route indexes.
    routeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are not edited in place; changes go through edit(), which writes them to the store.
    routeTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    routeTable->verticalHeader()->hide();
    routeTable->horizontalHeader()->setStretchLastSection(true);
    routeTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(routeTable, 1);
    auto *row = new QHBoxLayout;
    connect(button(tr("Add selected"), "addRoutesButton", column, row), &QPushButton::clicked, this,
            &SalvoPanel::addSelected);
    connect(button(tr("Remove"), "removeRoutesButton", column, row), &QPushButton::clicked, this,
            &SalvoPanel::removeRoutes);
    connect(button(tr("Set sender"), "setSenderButton", column, row), &QPushButton::clicked, this,
            [this] { setSender(false); });
    connect(button(tr("Set off"), "setOffButton", column, row), &QPushButton::clicked, this,
            [this] { setSender(true); });
    layout->addLayout(row);
}

void SalvoPanel::buildTakeColumn(QWidget *column)
{
    auto *layout = new QVBoxLayout(column);
    auto *row = new QHBoxLayout;
    timing = new QComboBox(column);
    timing->setObjectName(QStringLiteral("takeTiming"));
    timing->addItems({tr("Now"), tr("In seconds"), tr("At time")});
    seconds = new QSpinBox(column);
    seconds->setObjectName(QStringLiteral("takeSeconds"));
    // From one second to a day (86400 s). Zero is left out, as "Now" covers it.
    seconds->setRange(1, 24 * 3600);
    seconds->setValue(10);
    seconds->setSuffix(tr(" s"));
    // The proposal is one minute after the panel was made and does not move on by itself;
    // chosenInstant refuses it once it has passed.
    wallClock = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(60), column);
    wallClock->setObjectName(QStringLiteral("takeTime"));
    wallClock->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row->addWidget(timing);
    row->addWidget(seconds);
    row->addWidget(wallClock, 1);
    takeButton = button(tr("Take"), "takeButton", column, row);
    cancelButton = button(tr("Cancel"), "cancelTakeButton", column, row);
    layout->addLayout(row);
    const auto showTiming = [this](int choice) {
        seconds->setEnabled(choice == InSeconds);
        wallClock->setEnabled(choice == AtTime);
    };
    connect(timing, qOverload<int>(&QComboBox::currentIndexChanged), this, showTiming);
    // The signal reports only changes, and the box already stands at its first entry, so the first
    // state is set by hand.
    showTiming(Now);

    takeTree = new QTreeWidget(column);
    takeTree->setObjectName(QStringLiteral("takeTree"));
    takeTree->setHeaderLabels({tr("Take"), tr("State"), tr("Detail")});
    takeTree->setUniformRowHeights(true);
    takeTree->header()->setStretchLastSection(true);
    takeTree->setColumnWidth(TakeName, 290);
    takeTree->setColumnWidth(TakeState, 80);
    layout->addWidget(takeTree, 1);
    status = new QLabel(column);
    status->setObjectName(QStringLiteral("salvoStatus"));
    status->setWordWrap(true);
    layout->addWidget(status);

    connect(takeButton, &QPushButton::clicked, this, &SalvoPanel::take);
    connect(cancelButton, &QPushButton::clicked, this, &SalvoPanel::cancelSelected);
    // Whether Cancel applies depends on the take of the current row, so it is asked again at each
    // change of row; with no take the button is off.
    connect(takeTree, &QTreeWidget::currentItemChanged, this, [this] {
        const SalvoTake *chosen = selectedTake();
        cancelButton->setEnabled(chosen && chosen->canCancel());
    });
    cancelButton->setEnabled(false);
}

// Returns a copy, so changing it leaves the store as it is until it is put back. With no current
// item the result has an empty name and no routes, which callers test for.
Salvo SalvoPanel::currentSalvo() const
{
    const QListWidgetItem *item = salvoList->currentItem();
    if (!item)
        return {};
    for (const Salvo &salvo : salvos->salvos()) {
        if (salvo.name == item->text())
            return salvo;
    }
    return {};
}

// A name that is not in the list leaves the current row as it is.
void SalvoPanel::selectSalvo(const QString &name)
{
    const QList<QListWidgetItem *> found = salvoList->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        salvoList->setCurrentItem(found.constFirst());
}

void SalvoPanel::showSalvos()
{
    const QString current = salvoList->currentItem() ? salvoList->currentItem()->text() : QString();
    // Clearing and refilling would change the current row several times and run showRoutes for
    // each. The signals are held back and showRoutes is called once at the end, when the list is
    // complete.
    const QSignalBlocker blocker(salvoList);
    salvoList->clear();
    for (const Salvo &salvo : salvos->salvos())
        salvoList->addItem(salvo.name);
    selectSalvo(current);
    // Reached when nothing was current before or the current salvo is gone, for example after
    // Delete: the first one takes its place.
    if (!salvoList->currentItem() && salvoList->count() > 0)
        salvoList->setCurrentRow(0);
    showRoutes();
}

void SalvoPanel::showRoutes()
{
    const Salvo salvo = currentSalvo();
    const PlantSnapshot &plant = source->snapshot();
    // Row n shows route n; removal and Set sender depend on this. Surplus rows go here, and
    // setItem deletes the item it replaces in a row that stays.
    routeTable->setRowCount(salvo.routes.size());
    for (int row = 0; row < salvo.routes.size(); ++row) {
        const SalvoRoute &route = salvo.routes.at(row);
        auto *receiver = new QTableWidgetItem(route.receiverLabel);
        receiver->setToolTip(route.receiverId);
        if (!plant.receivers().contains(route.receiverId))
            receiver->setText(tr("%1 (not listed)").arg(route.receiverLabel));
        // For a receiver that is not listed, value() gives a default PlantReceiver; the node cell
        // stays empty when no node is found.
        const PlantNode *node
            = plant.nodeOfDevice(plant.receivers().value(route.receiverId).deviceId);
        auto *sender = new QTableWidgetItem(senderText(route));
        sender->setToolTip(route.senderId);
        routeTable->setItem(row, 0, receiver);
        routeTable->setItem(row, 1, new QTableWidgetItem(node ? node->label : QString()));
        routeTable->setItem(row, 2, sender);
    }
}

// Makes a salvo of what the selected receivers take at present. Returns false, with nothing
// stored, when the trimmed name is empty or none of the receivers is in the snapshot; ids that are
// not in it are passed over.
bool SalvoPanel::saveSelection(const QString &name)
{
    const PlantSnapshot &plant = source->snapshot();
    Salvo salvo {name.trimmed(), {}};
    if (salvo.name.isEmpty())
        return false;
    for (const QString &id : selection().receiverIds) {
        const auto receiver = plant.receivers().constFind(id);
        if (receiver == plant.receivers().constEnd())
            continue;
        SalvoRoute route {receiver->id, receiver->label, {}, {}};
        const auto sender = plant.senders().constFind(receiver->senderId);
        // The route starts as off and gets a sender only if the receiver is active and its sender
        // is in the snapshot. An inactive receiver is saved as off even if it names a sender.
        if (receiver->active && sender != plant.senders().constEnd()) {
            route.senderId = sender->id;
            route.senderLabel = sender->label;
        }
        salvo.routes.append(route);
    }
    if (salvo.routes.isEmpty())
        return false;
    salvos->put(salvo);
    // Finds a new name only after showSalvos has refilled the list in answer to the store's
    // changed signal.
    selectSalvo(salvo.name);
    return true;
}

void SalvoPanel::saveClicked()
{
    if (selection().receiverIds.isEmpty()) {
        QMessageBox::information(this, tr("Save salvo"),
                                 tr("Select the receivers whose routes the salvo keeps."));
        return;
    }
    bool ok = false;
    // The current salvo's name is offered. If the dialog is dismissed, ok stays false and nothing
    // is saved or reported.
    const QString name = QInputDialog::getText(this, tr("Save salvo"), tr("Name:"),
                                               QLineEdit::Normal, currentSalvo().name, &ok);
    if (ok && !saveSelection(name))
        QMessageBox::warning(this, tr("Save salvo"), tr("A salvo needs a name and a receiver."));
}

void SalvoPanel::deleteClicked()
{
    const Salvo salvo = currentSalvo();
    if (!salvo.name.isEmpty())
        salvos->remove(salvo.name);
}

// QSaveFile writes to a temporary file and puts it in place at commit(), so an export that fails
// leaves an earlier file of that name whole. errorText is set only on failure and must not be
// null.
bool SalvoPanel::exportTo(const QString &path, QString *errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(SalvoFile::write(salvos->salvos())) < 0
        || !file.commit()) {
        *errorText = file.errorString();
        return false;
    }
    return true;
}

// Nothing reaches the store until the whole document has been read without a fault. An empty salvo
// list is valid: it returns true and leaves the selection alone.
bool SalvoPanel::importFrom(const QString &path, QString *errorText)
{
    QFile file(path);
    // A salvo file is small; a larger one is not one.
    constexpr qint64 maxBytes = 16 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly)) {
        *errorText = file.errorString();
        return false;
    }
    // Tested before readAll(), so a huge file is not loaded into memory. A file of exactly
    // 16777216 bytes still passes.
    if (file.size() > maxBytes) {
        *errorText = tr("the file is larger than %1 MB").arg(maxBytes / (1024 * 1024));
        return false;
    }
    const SalvoFile::ReadResult result = SalvoFile::read(file.readAll());
    if (!result.ok()) {
        *errorText = result.errorText();
        return false;
    }
    salvos->putAll(result.salvos);
    if (!result.salvos.isEmpty())
        selectSalvo(result.salvos.constFirst().name);
    return true;
}

void SalvoPanel::exportClicked()
{
    const QString path
        = QFileDialog::getSaveFileName(this, tr("Export salvos"), QString(), tr("Salvos (*.json)"));
    QString error;
    // A dismissed dialog gives an empty path, which is no error.
    if (!path.isEmpty() && !exportTo(path, &error))
        QMessageBox::warning(this, tr("Export salvos"), tr("Not written: %1").arg(error));
}

void SalvoPanel::importClicked()
{
    const QString path
        = QFileDialog::getOpenFileName(this, tr("Import salvos"), QString(), tr("Salvos (*.json)"));
    QString error;
    if (!path.isEmpty() && !importFrom(path, &error))
        QMessageBox::warning(this, tr("Import salvos"), tr("Nothing was imported.\n%1").arg(error));
}

// The one way to change the routes of the current salvo: copy, change, put back. With no current
// salvo the change is not run, so callers need not test for one.
void SalvoPanel::edit(const std::function<void(Salvo &)> &change)
{
    Salvo salvo = currentSalvo();
    if (salvo.name.isEmpty())
        return;
    change(salvo);
    salvos->put(salvo);
}

QList<int> SalvoPanel::selectedRouteRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : routeTable->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection does not promise an order, and removeRoutes needs the rows ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SalvoPanel::addSelected()
{
    const PlantSnapshot &plant = source->snapshot();
    const Selection chosen = selection();
    // With exactly one sender selected, the receivers are routed to it. With none or several, the
    // default sender's empty id makes the routes switch their receivers off.
    const PlantSender sender = chosen.senderIds.size() == 1
        ? plant.senders().value(chosen.senderIds.constFirst())
        : PlantSender();
    edit([&](Salvo &salvo) {
        for (const QString &id : chosen.receiverIds) {
            const auto receiver = plant.receivers().constFind(id);
            if (receiver == plant.receivers().constEnd())
                continue;
            const SalvoRoute route {receiver->id, receiver->label, sender.id, sender.label};
            // A receiver appears once: adding it again changes its sender.
            const auto same = std::find_if(salvo.routes.begin(), salvo.routes.end(),
                                           [&](const SalvoRoute &r) { return r.receiverId == id; });
            // A receiver already in the salvo keeps its place in the list, and its label is
            // brought up to date along with the sender.
            if (same != salvo.routes.end())
                *same = route;
            else
                salvo.routes.append(route);
        }
    });
}

void SalvoPanel::removeRoutes()
{
    const QList<int> rows = selectedRouteRows();
    edit([&](Salvo &salvo) {
        // Removal runs from the last row to the first, since each one shifts the routes behind it.
        // For rows 1 and 3, taking out 3 first leaves 1 valid; the other way round, 3 would mean
        // the former route 4.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row)
            salvo.routes.removeAt(*row);
    });
}

void SalvoPanel::setSender(bool off)
{
    const QList<int> rows = selectedRouteRows();
    // Stays at its default when off is set: the empty id is what marks a route as off, and the
    // label is cleared with it.
    PlantSender sender;
    if (!off) {
        const QStringList ids = selection().senderIds;
        if (ids.size() != 1) {
            QMessageBox::information(this, tr("Set sender"),
                                     tr("Select the one sender the routes take."));
            return;
        }
        sender = source->snapshot().senders().value(ids.constFirst());
    }
    edit([&](Salvo &salvo) {
        for (int row : rows) {
            salvo.routes[row].senderId = sender.id;
            salvo.routes[row].senderLabel = sender.label;
        }
    });
}

// No value means one of two things: "Now", with errorText untouched, or a time that has passed,
// with errorText set. The caller must therefore look at the text before it uses the result.
std::optional<TaiTime> SalvoPanel::chosenInstant(QString *errorText) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    switch (timing->currentIndex()) {
    case InSeconds:
        return TaiTime::fromUtc(now.addSecs(seconds->value()));
    case AtTime: {
        // The field holds local time; it is converted to UTC to be compared with now and turned
        // into TAI. A time equal to now counts as passed.
        const QDateTime at = wallClock->dateTime().toUTC();
        if (at <= now) {
            *errorText = tr("%1 has passed.").arg(wallClock->text());
            return std::nullopt;
        }
        return TaiTime::fromUtc(at);
    }
    default:
        return std::nullopt;
    }
}

// Checks the salvo, lets the operator decide about routes that fail, then creates, announces,
// starts and tracks the take. Each early return comes before anything is created or sent.
void SalvoPanel::take()
{
    const Salvo salvo = currentSalvo();
    if (salvo.routes.isEmpty()) {
        QMessageBox::information(this, tr("Take"), tr("Choose a salvo with routes to take."));
        return;
    }
    QString error;
    const std::optional<TaiTime> at = chosenInstant(&error);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, tr("Take"), error);
        return;
    }
    const SalvoCheck check = SalvoCheck::of(source->snapshot(), salvo);
    const int failing = check.failureCount();
    // An empty salvo has been turned away above, so equal counts mean that every route fails and
    // there is nothing to go on with.
    if (failing == check.routes.size()) {
        QMessageBox::warning(this, tr("Take"),
                             tr("No route of %1 can be taken:\n%2")
                                 .arg(salvo.name, check.failureLines().join(QLatin1Char('\n'))));
        return;
    }
    if (failing > 0) {
        QMessageBox box(QMessageBox::Warning, tr("Take"),
                        tr("%n route(s) of %1 cannot be taken:", nullptr, failing).arg(salvo.name)
                            + QLatin1Char('\n') + check.failureLines().join(QLatin1Char('\n')),
                        QMessageBox::NoButton, this);
        QPushButton *goOn = box.addButton(tr("Go on without them"), QMessageBox::AcceptRole);
        box.addButton(tr("Stop"), QMessageBox::RejectRole);
        box.exec();
        // Closing the box without choosing also counts as Stop, as only the one button lets the
        // take proceed.
        if (box.clickedButton() != goOn)
            return;
    }
    auto *salvoTake = new SalvoTake(manager, salvo.name, check, at, this);
    salvoTake->setConcurrency(concurrency);
    // The plant's own periodic reads of the nodes wait while the take stages.
    source->holdReads();
    // Pairs the holdReads() above with a single releaseReads(). Both connections below get a copy
    // of this function, but the copies share one flag, so whichever signal comes first releases
    // and the other does nothing. The QPointer covers a source that is destroyed before the take.
    const auto release
        = [held = std::make_shared<bool>(true), plant = QPointer<PlantSource>(source)] {
              if (*held && plant) {
                  *held = false;
                  plant->releaseReads();
              }
          };
    connect(salvoTake, &SalvoTake::staged, this, release);
    // Also when the panel goes before the take has staged: the source may stay.
    connect(salvoTake, &QObject::destroyed, release);
    // Announced before start(), so a directly connected slot can attach to the take's signals
    // before any request goes out.
    emit takeStarted(salvoTake);
    // The requests go out before the take's rows are made; the rows show the states as they
    // are by then, and nothing of the take is answered before the event loop runs.
    salvoTake->start();
    track(salvoTake);
}

// Adds a take to the tree and follows it until it finishes. Changes made before this call are not
// missed, because the rows are filled from the present state of the routes.
void SalvoPanel::track(SalvoTake *salvoTake)
{
    auto *item = new QTreeWidgetItem;
    QList<QTreeWidgetItem *> children;
    children.reserve(salvoTake->routes().size());
    // One child for each route in the take's order; showRoute finds the child by the route's
    // index.
    for (const SalvoTake::Route &route : salvoTake->routes())
        children.append(new QTreeWidgetItem(
            {routeText(route.checked), SalvoTake::stateText(route.state), route.detail}));
    item->addChildren(children);
    takeTree->insertTopLevelItem(0, item);
    // A take with a set time is opened to show its routes while it waits; an immediate one stays
    // folded.
    item->setExpanded(salvoTake->instant().has_value());
    takes.prepend({salvoTake, item});
    // Must come after the take is in the list: the change of current row calls selectedTake, which
    // searches that list to set the Cancel button.
    takeTree->setCurrentItem(item);
    // Fills the new top row, which has been created without text.
    showCountdowns();
    connect(salvoTake, &SalvoTake::routeChanged, this,
            [this, salvoTake](int index) { showRoute(salvoTake, index); });
    connect(salvoTake, &SalvoTake::staged, this, [this, salvoTake] {
        // Staging can change what canCancel() answers, but the button belongs to the selected
        // take, so another take leaves it alone.
        if (selectedTake() == salvoTake)
            cancelButton->setEnabled(salvoTake->canCancel());
    });
    connect(salvoTake, &SalvoTake::finished, this, [this, salvoTake] {
        showCountdowns();
        if (selectedTake() == salvoTake)
            cancelButton->setEnabled(false);
        // The message box for failed routes blocks here, so takeFinished is emitted only after the
        // operator has closed it.
        report(salvoTake);
        emit takeFinished(salvoTake);
    });
    dropOldTakes();
}

// A take that is no longer in the list is ignored.
void SalvoPanel::showRoute(SalvoTake *salvoTake, int index)
{
    for (const auto &[shown, item] : qAsConst(takes)) {
        if (shown != salvoTake)
            continue;
        const SalvoTake::Route &route = salvoTake->routes().at(index);
        QTreeWidgetItem *child = item->child(index);
        child->setText(TakeState, SalvoTake::stateText(route.state));
        child->setText(TakeDetail, route.detail);
        return;
    }
}

void SalvoPanel::showCountdowns()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto &[salvoTake, item] : qAsConst(takes)) {
        // Indexed by the numeric value of the state, so the size must cover the values of the five
        // states listed below. Another state needs a larger array and a place in that list.
        int counts[5] = {};
        for (const SalvoTake::Route &route : salvoTake->routes())
            ++counts[static_cast<int>(route.state)];
        QStringList states;
        for (const SalvoTake::State state :
             {SalvoTake::State::Sending, SalvoTake::State::Staged, SalvoTake::State::Activated,
              SalvoTake::State::Cancelled, SalvoTake::State::Failed}) {
            // States that no route is in are left out: three staged and one failed give two parts,
            // in the fixed order above.
            if (const int count = counts[static_cast<int>(state)])
                states.append(QStringLiteral("%1 %2").arg(count).arg(SalvoTake::stateText(state)));
        }
        QString when = tr("now");
        if (const std::optional<TaiTime> &at = salvoTake->instant()) {
            const QDateTime utc = at->toUtc();
            // Rounds up to whole seconds, so the row does not say "passed" while time is left:
            // 2001 ms show as 3 s, 2000 ms as 2 s and 1 ms as 1 s. At 0 or below, the result is
            // not positive and the time has passed.
            const qint64 left = (now.msecsTo(utc) + 999) / 1000;
            when = left > 0
                ? tr("at %1, in %2 s")
                      .arg(utc.toLocalTime().toString(QStringLiteral("HH:mm:ss")))
                      .arg(left)
                : tr("at %1, passed").arg(utc.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
        }
        item->setText(TakeName, salvoTake->name());
        item->setText(TakeState, states.join(QLatin1String(", ")));
        item->setText(TakeDetail, when);
    }
}

// Gives the operator the outcome and tells the source which nodes the take concerned. The message
// box comes last because it blocks until it is closed.
void SalvoPanel::report(SalvoTake *salvoTake)
{
    const QStringList failures = salvoTake->failureLines();
    const int routes = salvoTake->routes().size();
    // The total is passed as the plural count for %n; eight routes with two failure lines read "6
    // of 8".
    const QString done = tr("%1: %2 of %n route(s) taken.", nullptr, routes)
                             .arg(salvoTake->name())
                             .arg(routes - failures.size());
    status->setText(done);
    // A set, so a node with several receivers in the take is named once. Routes that failed count
    // too, since their state is not looked at.
    QSet<QString> nodes;
    const PlantSnapshot &plant = source->snapshot();
    for (const SalvoTake::Route &route : salvoTake->routes()) {
        const PlantReceiver receiver = plant.receivers().value(route.checked.route.receiverId);
        if (const PlantNode *node = plant.nodeOfDevice(receiver.deviceId))
            nodes.insert(node->id);
    }
    source->patched(nodes);
    if (!failures.isEmpty())
        QMessageBox::warning(this, tr("Take"),
                             done + QLatin1String("\n\n") + tr("Failed:") + QLatin1Char('\n')
                                 + failures.join(QLatin1Char('\n')));
}

SalvoTake *SalvoPanel::selectedTake() const
{
    QTreeWidgetItem *item = takeTree->currentItem();
    // A route's row stands for its take, so selecting one lets Cancel act on the whole take.
    if (item && item->parent())
        item = item->parent();
    for (const auto &[salvoTake, shown] : takes) {
        if (shown == item)
            return salvoTake;
    }
    return nullptr;
}

void SalvoPanel::cancelSelected()
{
    if (SalvoTake *chosen = selectedTake()) {
        chosen->cancel();
        // Switched off at once, so a second click cannot ask the same take again.
        cancelButton->setEnabled(false);
    }
}

void SalvoPanel::dropOldTakes()
{
    // New takes are put in front, so going from the back drops the oldest first and leaves the
    // lower indexes valid. Unfinished takes are passed over, and the list may therefore stay
    // longer than maxTakesShown.
    for (int index = takes.size() - 1; index >= 0 && takes.size() > maxTakesShown; --index) {
        // Copied rather than referenced, as removeAt() below ends the life of the entry.
        const auto [salvoTake, item] = takes.at(index);
        if (!salvoTake->isFinished())
            continue;
        // Taken out of the list before its item is deleted: deleting the current item can move the
        // selection, and selectedTake must not come upon the old entry then.
        takes.removeAt(index);
        delete item;
        // The panel owns the take, which would otherwise stay until the panel goes.
        salvoTake->deleteLater();
    }
}
