/*
 * Keeps the texts of one kind of endpoint as table rows, in step with a source of records. Each
 * change of the source arrives in take(), which queues it while rows are being made, has load()
 * make the rows anew, or updates just the touched ones. A large plant goes through two background
 * passes that both end in loaded(): the first brings ids and first-column texts, the second the
 * complete texts. ids, values and rows must agree on every row's number whenever a signal goes
 * out, as its receivers read them at once.
 */
#include "app/planttablemodel.h"

#include "app/heaptrim.h"
#include "nmos/plantsource.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

QString formatName(const QString &format)
{
    // Without a colon lastIndexOf() gives -1, so mid(0) returns the whole text.
    return format.mid(format.lastIndexOf(QLatin1Char(':')) + 1);
}

// The returned reference points into known, so it holds only until a later call adds or drops an
// entry; copy the name if it must last.
const QString &FormatNames::of(const QString &format)
{
    for (const Known &k : qAsConst(known)) {
        if (k.format.constData() == format.constData())
            return k.name;
    }
    for (const Known &k : qAsConst(known)) {
        if (k.format == format)
            return k.name;
    }
    // A plant has a handful of formats; unpooled texts of others are not kept without end.
    if (known.size() >= 16)
        known.remove(0);
    known.append({format, formatName(format)});
    return known.constLast().name;
}

PlantTableModel::PlantTableModel(const PlantSource *source, const QStringList &headers,
                                 int stampedColumn, QObject *parent)
    : QAbstractTableModel(parent), plant(source), headers(headers), stampedColumn(stampedColumn)
{
    if (stampedColumn >= 0)
        this->headers.append(tr("Since"));
    connect(source, &PlantSource::changed, this, &PlantTableModel::take);
}

PlantTableModel::~PlantTableModel() = default;

// May run on a pool thread, so it uses nothing but its arguments. For OtherTexts it makes every
// column, the first included, but leaves ids and rows empty, as the first pass has delivered them.
PlantTableModel::Rows PlantTableModel::made(const PlantSnapshot &plant, const RowTexts &rowTexts,
                                            int stampedColumn, const QString &stamp, Part part)
{
    Rows made;
    const int count = plant.receivers().size() + plant.senders().size();
    const bool withIds = part != Part::OtherTexts;
    if (withIds) {
        made.ids.reserve(count);
        made.rows.reserve(count);
    }
    made.values.reserve(count);
    // Most texts are a record's own, on row after row: once shared, they are known by their
    // data, without hashing the text again.
    QSet<const void *> sharedData;
    const bool firstOnly = part == Part::FirstColumn;
    rowTexts.each(plant, firstOnly, [&](const QString &id, QStringList *texts) {
        Row row {std::move(*texts)};
        if (stampedColumn >= 0 && !firstOnly)
            row.texts.append(stamp);
        shareIn(&made.texts, &sharedData, &row.texts);
        if (withIds) {
            made.rows.insert(id, made.ids.size());
            made.ids.append(id);
        }
        made.values.append(std::move(row));
    });
    return made;
}

void PlantTableModel::load()
{
    const PlantSnapshot &snapshot = plant->snapshot();
    // Both kinds count towards the limit: 1500 receivers and 600 senders make 2100, above 2048,
    // and go to the background. The old rows stay in place until loaded().
    if (snapshot.receivers().size() + snapshot.senders().size() > rowsMadeAtOnce) {
        loadInBackground();
        return;
    }
    beginResetModel();
    const QString stamp
        = stampedColumn >= 0 ? now().toString(QStringLiteral("HH:mm:ss")) : QString();
    Rows rows = made(snapshot, rowTexts(), stampedColumn, stamp, Part::All);
    ids = std::move(rows.ids);
    values = std::move(rows.values);
    this->rows = std::move(rows.rows);
    texts = std::move(rows.texts);
    endResetModel();
}

void PlantTableModel::loadInBackground()
{
    if (loading)
        return;
    // A copy, which costs a reference while the source keeps the records unchanged.
    madeFrom = plant->snapshot();
    // Kept as a member because textMeanwhile() reads the same records in the same way, until the
    // second pass is in.
    madeBy = rowTexts();
    madeStamp = stampedColumn >= 0 ? now().toString(QStringLiteral("HH:mm:ss")) : QString();
    makeInBackground(Part::FirstColumn);
}

void PlantTableModel::makeInBackground(Part part)
{
    loading = new QFutureWatcher<Rows>(this);
    // Connected before setFuture(), so that the end of a quick run is not missed.
    connect(loading, &QFutureWatcherBase::finished, this, &PlantTableModel::loaded);
    loading->setFuture(QtConcurrent::run(&PlantTableModel::made, madeFrom, madeBy, stampedColumn,
                                         madeStamp, part));
}

void PlantTableModel::loaded()
{
    Rows rows = loading->result();
    loading->deleteLater();
    loading = nullptr;
    if (!firstOnly) {
        beginResetModel();
        ids = std::move(rows.ids);
        values = std::move(rows.values);
        this->rows = std::move(rows.rows);
        texts = std::move(rows.texts);
        // Set before endResetModel(): views may read the other columns in answer to it, while
        // values holds just the first.
        firstOnly = true;
        endResetModel();
        // The same records walked again: the rows come in the same order.
        makeInBackground(Part::OtherTexts);
        return;
    }
    // This pass brought no ids or rows, so those of the first stay. data() has already answered
    // from the same records and stamp, so the shown texts do not change here and no dataChanged is
    // sent.
    values = std::move(rows.values);
    texts = std::move(rows.texts);
    firstOnly = false;
    madeFrom = {};
    madeBy = {};
    HeapTrim::now();
    emit allTextsMade();
    // loading and firstOnly are cleared by now, so take() works on complete rows instead of
    // queueing the change again.
    if (!changedMeanwhile.isEmpty())
        take(std::exchange(changedMeanwhile, {}));
}

// Makes the whole row again for one text, from madeFrom and not from the source, which may have
// moved on and no longer have the id.
QString PlantTableModel::textMeanwhile(int row, int column) const
{
    if (stampedColumn >= 0 && column == headers.size() - 1)
        return madeStamp;
    QStringList rowTexts;
    madeBy.of(madeFrom, ids.at(row), &rowTexts);
    return rowTexts.value(column);
}

int PlantTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ids.size();
}

int PlantTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

void PlantTableModel::stamp(Row *row, const QDateTime &time)
{
    if (stampedColumn >= 0)
        row->texts.append(time.toString(QStringLiteral("HH:mm:ss")));
    share(&row->texts);
}

void PlantTableModel::share(QStringList *rowTexts)
{
    shareIn(&texts, rowTexts);
}

void PlantTableModel::shareIn(QSet<QString> *shared, QSet<const void *> *sharedData,
                              QStringList *rowTexts)
{
    for (QString &text : *rowTexts) {
        if (sharedData->contains(text.constData()))
            continue;
        text = *shared->insert(text);
        // The set holds this data for as long as the rows are made: its address stays its own.
        sharedData->insert(text.constData());
    }
}

void PlantTableModel::shareIn(QSet<QString> *shared, QStringList *rowTexts)
{
    // Equal texts of records read one by one (labels, names) become one too: the filter
    // reads every row's texts at each key, and reads fewer places in memory so.
    for (QString &text : *rowTexts)
        text = *shared->insert(text);
}

QVariant PlantTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (firstOnly && index.column() != firstColumn)
            return textMeanwhile(index.row(), index.column());
        return text(index.row(), index.column());
    }
    if (role == IdRole)
        return ids.at(index.row());
    return {};
}

QVariant PlantTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return headers.value(section);
}

// The order of the signals matters: changed and dropped hold row numbers from before any removal,
// so dataChanged goes out first, then rows are dropped, and new ones are appended to what is left.
void PlantTableModel::take(const PlantChange &change)
{
    if (loading) {
        changedMeanwhile.unite(change);
        return;
    }
    // The first records of a plant make every row: no need to work out which.
    if (ids.isEmpty() || change.whole) {
        load();
        return;
    }
    const QSet<QString> touched = touchedBy(change);
    const RowTexts rowTexts = this->rowTexts();
    const PlantSnapshot &snapshot = plant->snapshot();
    const QDateTime stamp = now();
    QVector<int> dropped;
    QVector<QString> added;
    QVector<Row> addedRows;
    QVector<int> changed;
    for (const QString &id : touched) {
        Row row;
        const bool listed = rowTexts.of(snapshot, id, &row.texts);
        const int at = rows.value(id, -1);
        if (!listed) {
            if (at >= 0)
                dropped.append(at);
            continue;
        }
        if (at < 0) {
            this->stamp(&row, stamp);
            added.append(id);
            addedRows.append(row);
            continue;
        }
        Row &known = values[at];
        // The stamp follows one column only. If a row {A, on, 10:00:00} with stampedColumn 1
        // becomes {B, on}, the old 10:00:00 is carried over; if it becomes {A, off}, it gets the
        // new time. The stamp must be in place before the comparison below, which takes in all
        // texts.
        if (stampedColumn >= 0) {
            if (known.texts.value(stampedColumn) != row.texts.value(stampedColumn))
                this->stamp(&row, stamp);
            else
                row.texts.append(known.texts.constLast());
        }
        if (known.texts == row.texts)
            continue;
        share(&row.texts);
        known.texts = row.texts;
        changed.append(at);
    }
    // Texts no row holds any more go once they outnumber the rows' texts.
    if (texts.size() > 2 * (ids.size() + 64) * headers.size())
        texts.clear();
    // One signal per run of changed rows.
    std::sort(changed.begin(), changed.end());
    // Changed rows 3, 4, 5 and 9 give two signals, 3 to 5 and 9 to 9.
    for (int i = 0; i < changed.size();) {
        int last = i;
        while (last + 1 < changed.size() && changed.at(last + 1) == changed.at(last) + 1)
            ++last;
        emit dataChanged(index(changed.at(i), 0), index(changed.at(last), headers.size() - 1));
        i = last + 1;
    }
    if (!dropped.isEmpty())
        removeRows(dropped);
    if (!added.isEmpty()) {
        beginInsertRows({}, ids.size(), ids.size() + added.size() - 1);
        for (int i = 0; i < added.size(); ++i) {
            rows.insert(added.at(i), ids.size());
            ids.append(added.at(i));
            values.append(addedRows.at(i));
        }
        endInsertRows();
    }
}

// Takes row numbers in any order but without repeats. Rows 3, 9, 4 and 5 are sorted to 9, 5, 4, 3
// and go as 9, then as 3 to 5.
void PlantTableModel::removeRows(QVector<int> dropped)
{
    std::sort(dropped.begin(), dropped.end(), std::greater<int>());
    // Contiguous runs, last first, so that the earlier rows keep their numbers meanwhile.
    int i = 0;
    while (i < dropped.size()) {
        int first = dropped.at(i);
        const int last = first;
        while (i + 1 < dropped.size() && dropped.at(i + 1) == first - 1)
            first = dropped.at(++i);
        ++i;
        beginRemoveRows({}, first, last);
        // Done while ids still holds the run, since the keys to remove are read from it.
        for (int row = first; row <= last; ++row)
            rows.remove(ids.at(row));
        ids.remove(first, last - first + 1);
        values.remove(first, last - first + 1);
        // Renumbered before the signal: its receivers look rows up by id.
        for (int row = first; row < ids.size(); ++row)
            rows.insert(ids.at(row), row);
        endRemoveRows();
    }
}
