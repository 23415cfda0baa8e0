#pragma once

#include "app/endpointchoice.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QMultiHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

// What one event-loop turn may spend on the boxes: so many rows, and so much time.
class EntryBudget
{
public:
    EntryBudget(int rows, qint64 milliseconds) : rows(rows), milliseconds(milliseconds)
    {
        clock.start();
    }

    // For work that is carried out at once, whatever it costs.
    static EntryBudget unbounded()
    {
        return {std::numeric_limits<int>::max(), std::numeric_limits<qint64>::max()};
    }

    bool spent() const { return rows <= 0 || clock.elapsed() >= milliseconds; }
    void take(int spentRows = 1) { rows -= spentRows; }
    int rowsLeft() const { return rows; }

private:
    int rows;
    qint64 milliseconds;
    QElapsedTimer clock;
};

// The entries of one device box: items in case-sensitive text order (QStandardItemModel's
// sort order), at most one per text, each with its record as Qt::UserRole data, and an index
// by text and by node address. Record is SenderConnection or ReceiverConnection.
//
// Additions and removals by address are queued and carried out in order, a budget's worth
// at a time, so that a node with a hundred thousand entries goes into the box (or out of it)
// over many event-loop turns and none of them holds the window; a caller that bounds its own
// work adds, removes and replaces at once instead. An entry counts as listed from the moment
// its row is in the box until the moment it leaves.
//
// The box's text and current item stay as the operator left them: the box is told not to
// make the first item added current, and a removal puts back what QComboBox moves. When the
// entry the box shows leaves, the box keeps its text and marks it as an entry that left (see
// EndpointChoice), and the entry coming back under that text is made current again.
template <typename Record> class EntryList
{
public:
    // why: the removal's reason, for the operator.
    using ChosenLeft = std::function<void(const QString &why)>;
    using ChosenBack = std::function<void()>;
    explicit EntryList(QComboBox *box) : box(box)
    {
        // QComboBox makes the first item added to it current unless it has a placeholder.
        const QString hint = box->lineEdit() ? box->lineEdit()->placeholderText() : QString();
        box->setPlaceholderText(hint.isEmpty() ? QStringLiteral(" ") : hint);
    }

    // Queues the records; those whose text is listed when their turn comes are left out, as
    // are all but the first of several with one text. Entries already listed stay as they are.
    void add(const QList<Record> &records)
    {
        if (!records.isEmpty())
            pending.push_back(insertion(records));
    }

    // Adds the records at once, ahead of the queued changes, for a caller that bounds its
    // own work per turn.
    void addAtOnce(const QList<Record> &records)
    {
        if (records.isEmpty())
            return;
        Step step = insertion(records);
        EntryBudget unbounded = EntryBudget::unbounded();
        insertSome(step, unbounded);
        restoreDeparted();
    }

    // Called when the entry the box shows leaves, and when it comes back.
    void onChosen(ChosenLeft left, ChosenBack back)
    {
        chosenLeft = std::move(left);
        chosenBack = std::move(back);
    }

    // Takes every entry with this node address out: queued ones at once, listed ones in turn.
    void removeAddress(const QString &address, const QString &why)
    {
        removeAddresses({address}, why);
    }

    // As one removal, so that many nodes leave in slices of neighbouring rows.
    void removeAddresses(const QSet<QString> &addresses, const QString &why)
    {
        for (Step &step : pending) {
            if (!step.texts.isEmpty())
                continue;
            const QList<Record> &records = step.records;
            step.order.erase(std::remove_if(step.order.begin() + long(step.next), step.order.end(),
                                            [&records, &addresses](int index) {
                                                return addresses.contains(
                                                    records.at(index).address);
                                            }),
                             step.order.end());
        }
        dropFinished();
        Step step;
        step.why = why;
        for (const QString &address : addresses)
            step.texts += textsByAddress.take(address);
        if (!step.texts.isEmpty())
            pending.push_back(std::move(step));
    }

    // Carries out the queued removals now. They may go before queued insertions: those hold
    // nothing of an address removed after them, and no text of a removal is queued before it.
    void finishRemovals()
    {
        EntryBudget unbounded = EntryBudget::unbounded();
        for (Step &step : pending) {
            while (!step.texts.isEmpty() && !step.finished())
                removeSome(step, unbounded);
        }
        dropFinished();
    }

    // Takes the listed entries of these texts out at once; texts not listed are skipped.
    void remove(const QStringList &texts, const QString &why)
    {
        for (const QString &text : texts) {
            const auto found = byText.constFind(text);
            if (found != byText.constEnd())
                unindexAddress(found->address, text);
        }
        takeOut(texts, why);
    }

    // Gives the entry of this text the record (its text may differ) in place: the entry
    // keeps being the current one if it was, and shows its new text if the box showed it;
    // any other text in the box stays. False when the entry is not listed or the new text
    // belongs to another entry.
    bool replace(const QString &text, const Record &record)
    {
        const auto found = byText.find(text);
        if (found == byText.end()
            || (record.displayText != text && byText.contains(record.displayText)))
            return false;
        unindexAddress(found->address, text);
        addressesById.remove(found->id, found->address);
        byText.erase(found);
        indexRecord(record);
        const int row = rowOf(text);
        if (row < 0)
            return true;

        const QSignalBlocker blocker(box);
        const bool wasCurrent = box->currentIndex() == row;
        const QPersistentModelIndex current(box->model()->index(box->currentIndex(), 0));
        const QString shown = box->currentText();
        // Changed in one step where the new text still sorts at this row (the box then
        // shows the item's text again, so the shown text is put back below); otherwise the
        // item moves to its new place.
        const bool inPlace = (row == 0 || box->itemText(row - 1) < record.displayText)
            && (row + 1 >= box->count() || record.displayText < box->itemText(row + 1));
        QStandardItem *item = model()->item(row);
        if (inPlace) {
            model()->setItemData(model()->index(row, 0),
                                 {{Qt::DisplayRole, record.displayText},
                                  {Qt::UserRole, QVariant::fromValue(record)}});
        } else {
            QList<QStandardItem *> taken = model()->takeRow(row);
            item->setText(record.displayText);
            item->setData(QVariant::fromValue(record), Qt::UserRole);
            model()->insertRow(insertionRow(record.displayText), taken);
        }
        box->setCurrentIndex(wasCurrent ? item->row() : current.isValid() ? current.row() : -1);
        const QString kept = wasCurrent && shown == text ? record.displayText : shown;
        if (box->currentText() != kept)
            box->setEditText(kept);
        return true;
    }

    // The records at this address, listed or queued.
    QList<Record> recordsAt(const QString &address) const
    {
        QList<Record> records;
        for (const QString &text : textsByAddress.value(address))
            records.append(byText.value(text));
        for (const Step &step : pending) {
            for (size_t position = step.next; step.texts.isEmpty() && position < step.order.size();
                 ++position) {
                if (recordAt(step, position).address == address)
                    records.append(recordAt(step, position));
            }
        }
        return records;
    }

    // Carries out queued changes until they are done or the budget is spent.
    void work(EntryBudget &budget)
    {
        while (!pending.empty() && !budget.spent()) {
            Step &step = pending.front();
            if (step.texts.isEmpty())
                insertSome(step, budget);
            else
                removeSome(step, budget);
            dropFinished();
        }
    }

    bool isSettled() const { return pending.empty(); }

    // The node address of the last listed record with this id; empty when none is listed.
    QString addressOfId(const QString &id) const { return addressesById.value(id); }
    // One listed entry of the node at this address, or null.
    const Record *entryOf(const QString &address) const
    {
        const auto texts = textsByAddress.constFind(address);
        return texts == textsByAddress.constEnd() || texts->isEmpty() ? nullptr
                                                                      : find(texts->first());
    }

    const Record *find(const QString &text) const
    {
        const auto found = byText.constFind(text);
        return found == byText.constEnd() ? nullptr : &*found;
    }

    int size() const { return byText.size(); }

private:
    // Rows taken out between two looks at the clock.
    static constexpr int removalSlice = 500;

    // An insertion (records, in text order by order) or a removal (texts).
    struct Step
    {
        QList<Record> records;
        std::vector<int> order;
        QStringList texts;
        QString why; // of a removal
        size_t next = 0;

        bool finished() const
        {
            return texts.isEmpty() ? next >= order.size() : next >= size_t(texts.size());
        }
    };

    static Step insertion(const QList<Record> &records)
    {
        Step step;
        step.records = records;
        step.order = textOrder(records);
        return step;
    }

    void dropFinished()
    {
        pending.erase(std::remove_if(pending.begin(), pending.end(),
                                     [](const Step &step) { return step.finished(); }),
                      pending.end());
    }

    // The records' positions in text order, equal texts in list order. The texts' common
    // beginning (a node's name and address) is skipped, and the next four characters are
    // compared as one number held beside each position: comparisons that read the texts
    // themselves, scattered in memory, made sorting a hundred thousand of them take 0.2 s.
    static std::vector<int> textOrder(const QList<Record> &records)
    {
        const QStringView first = records.first().displayText;
        qsizetype common = first.size();
        for (const Record &record : records) {
            const QStringView text = record.displayText;
            common = std::min(common, text.size());
            while (common > 0 && text.left(common) != first.left(common))
                --common;
        }
        struct Key
        {
            quint64 head; // the first four characters after the common part, zero-padded
            QStringView rest;
            int position;
        };
        std::vector<Key> keys;
        keys.reserve(size_t(records.size()));
        for (int i = 0; i < records.size(); ++i) {
            const QStringView rest = QStringView(records.at(i).displayText).mid(common);
            quint64 head = 0;
            for (qsizetype c = 0; c < 4; ++c)
                head = (head << 16) | (c < rest.size() ? rest.at(c).unicode() : 0u);
            keys.push_back({head, rest, i});
        }
        std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
            return a.head != b.head ? a.head < b.head : a.rest < b.rest;
        });
        std::vector<int> order;
        order.reserve(keys.size());
        for (const Key &key : keys)
            order.push_back(key.position);
        return order;
    }

    const Record &recordAt(const Step &step, size_t position) const
    {
        return step.records.at(step.order[position]);
    }

    // One block of rows per place between listed ones: a node's long list then costs the
    // box and its completer's sorted view one insertion per turn, not one per entry.
    void insertSome(Step &step, EntryBudget &budget)
    {
        QStandardItem *root = model()->invisibleRootItem();
        while (!step.finished() && !budget.spent()) {
            const Record &first = recordAt(step, step.next);
            if (byText.contains(first.displayText)) {
                ++step.next;
                budget.take();
                continue;
            }
            const int row = insertionRow(first.displayText);
            const bool bounded = row < box->count();
            const QString next = bounded ? box->itemText(row) : QString();
            QList<QStandardItem *> items;
            do {
                const Record &record = recordAt(step, step.next++);
                budget.take();
                // Of several with one text the first, which the stable sort put first, wins.
                if (byText.contains(record.displayText))
                    continue;
                indexRecord(record);
                auto *item = new QStandardItem(record.displayText);
                item->setData(QVariant::fromValue(record), Qt::UserRole);
                items.append(item);
            } while (!step.finished() && !budget.spent()
                     && (!bounded || recordAt(step, step.next).displayText < next));
            root->insertRows(row, items);
        }
        restoreDeparted();
    }

    void removeSome(Step &step, EntryBudget &budget)
    {
        // From the last text listed backwards, which mostly takes the rows from the bottom up:
        // the rows above keep their places, and QStandardItemModel finds an item it deletes
        // by searching outwards from the place the item had, once per item.
        const int left = step.texts.size() - int(step.next);
        const int count = qBound(1, std::min(budget.rowsLeft(), removalSlice), left);
        QStringList texts;
        texts.reserve(count);
        for (int i = left - 1; i >= left - count; --i)
            texts.append(step.texts.at(i));
        step.next += size_t(count);
        budget.take(count);
        takeOut(texts, step.why);
    }

    // Unindexes the listed entries of these texts and takes their rows out of the box.
    void takeOut(const QStringList &texts, const QString &why)
    {
        QStringList listed;
        for (const QString &text : texts) {
            const auto found = byText.find(text);
            if (found == byText.end())
                continue;
            addressesById.remove(found->id, found->address);
            byText.erase(found);
            listed.append(text);
        }
        if (listed.isEmpty())
            return;

        const QSignalBlocker blocker(box);
        const QPersistentModelIndex current(box->model()->index(box->currentIndex(), 0));
        const QString shown = box->currentText();
        const bool showsEntry = current.isValid() && box->itemText(current.row()) == shown;
        const QString shownId = showsEntry
            ? box->itemData(current.row(), Qt::UserRole).template value<Record>().id
            : QString();
        // Taken out from the bottom up, runs of neighbouring rows at once: a node's entries
        // are mostly one run, and the box is spared a shift per entry.
        const std::vector<int> rows = rowsOf(listed);
        for (auto last = rows.crbegin(); last != rows.crend();) {
            auto first = last;
            while (std::next(first) != rows.crend() && *std::next(first) == *first - 1)
                ++first;
            box->model()->removeRows(*first, *last - *first + 1);
            last = std::next(first);
        }
        // QComboBox makes a neighbour current in place of a removed current item, and
        // shows the current item's text again when rows above it go.
        box->setCurrentIndex(current.isValid() ? current.row() : -1);
        if (box->currentText() != shown)
            box->setEditText(shown);
        if (showsEntry && !current.isValid()) {
            box->setProperty(EndpointChoice::departedTextProperty, shown);
            box->setProperty(EndpointChoice::departedWhyProperty, why);
            box->setProperty(EndpointChoice::departedIdProperty, shownId);
            if (chosenLeft)
                chosenLeft(why);
        }
    }

    // The entry the box showed when it left is listed again: it is the box's choice again if
    // the box still shows its text and nothing else was chosen. The same endpoint (by id) may
    // come back under another text (a registry names it after its own node label); another
    // endpoint under the old text is not the operator's choice, and the box still names the
    // one that left. An entry awaited since start-up has no id: whatever comes under its text.
    void restoreDeparted()
    {
        const QString departed = box->property(EndpointChoice::departedTextProperty).toString();
        if (departed.isEmpty())
            return;
        const QString departedId = box->property(EndpointChoice::departedIdProperty).toString();
        const auto sameText = byText.constFind(departed);
        QString text;
        if (sameText != byText.constEnd() && (departedId.isEmpty() || sameText->id == departedId))
            text = departed;
        else if (!departedId.isEmpty())
            text = textOfId(departedId);
        if (text.isEmpty())
            return;
        for (const char *property :
             {EndpointChoice::departedTextProperty, EndpointChoice::departedWhyProperty,
              EndpointChoice::departedIdProperty})
            box->setProperty(property, QVariant());
        const int row = rowOf(text);
        if (row < 0 || box->currentIndex() >= 0 || box->currentText() != departed)
            return;
        {
            const QSignalBlocker blocker(box);
            box->setCurrentIndex(row);
            if (box->currentText() != text)
                box->setEditText(text);
        }
        if (chosenBack)
            chosenBack();
    }

    // The text of the listed entry with this id, empty when none is listed.
    QString textOfId(const QString &id) const
    {
        const QString address = addressesById.value(id);
        if (address.isEmpty())
            return {};
        for (const QString &text : textsByAddress.value(address)) {
            if (byText.value(text).id == id)
                return text;
        }
        return {};
    }

    void indexRecord(const Record &record)
    {
        byText.insert(record.displayText, record);
        textsByAddress[record.address].append(record.displayText);
        addressesById.insert(record.id, record.address);
    }

    void unindexAddress(const QString &address, const QString &text)
    {
        const auto texts = textsByAddress.find(address);
        if (texts == textsByAddress.end())
            return;
        texts->removeOne(text);
        if (texts->isEmpty())
            textsByAddress.erase(texts);
    }

    // QComboBox's own model, which the box keeps unless told otherwise.
    QStandardItemModel *model() const
    {
        auto *items = qobject_cast<QStandardItemModel *>(box->model());
        Q_ASSERT(items);
        return items;
    }

    // The first row whose text does not sort before this one.
    int insertionRow(const QString &text) const
    {
        int low = 0;
        int high = box->count();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (box->itemText(middle) < text)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    int rowOf(const QString &text) const
    {
        const int row = insertionRow(text);
        if (row < box->count() && box->itemText(row) == text)
            return row;
        // Items put into the box by others may break the order.
        return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }

    // The rows of these texts, ascending. In text order, each text is first looked for in
    // the row after the last one found: a node's entries mostly stand next to each other.
    std::vector<int> rowsOf(QStringList texts) const
    {
        std::sort(texts.begin(), texts.end());
        std::vector<int> rows;
        rows.reserve(size_t(texts.size()));
        int after = 0;
        for (const QString &text : qAsConst(texts)) {
            const int row
                = after < box->count() && box->itemText(after) == text ? after : rowOf(text);
            if (row < 0)
                continue;
            rows.push_back(row);
            after = row + 1;
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

    QComboBox *box;
    QHash<QString, Record> byText;
    QHash<QString, QStringList> textsByAddress;
    QMultiHash<QString, QString> addressesById;
    std::deque<Step> pending;
    ChosenLeft chosenLeft;
    ChosenBack chosenBack;
};
