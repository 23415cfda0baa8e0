#pragma once

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <vector>

// The entries of one device box: items in case-sensitive text order (QStandardItemModel's
// sort order), at most one per text, each with its record as Qt::UserRole data, and an index
// by text and by node address. Record is NmosClient::SenderConnection or ReceiverConnection.
//
// The box's text and current item stay as the operator left them: the box is told not to
// make the first item added current, and a removal puts back what QComboBox moves.
template <typename Record> class EntryList
{
public:
    explicit EntryList(QComboBox *box) : box(box)
    {
        // QComboBox makes the first item added to it current unless it has a placeholder.
        const QString hint = box->lineEdit() ? box->lineEdit()->placeholderText() : QString();
        box->setPlaceholderText(hint.isEmpty() ? QStringLiteral(" ") : hint);
    }

    // Adds the records whose text is not listed yet; listed entries stay as they are. The new
    // entries go in as one block of rows per place between listed ones: a node's long list
    // then costs the box and its completer's sorted view one insertion, not one per entry.
    void add(const QList<Record> &records)
    {
        std::vector<const Record *> fresh;
        for (const Record &record : records) {
            if (byText.contains(record.displayText))
                continue;
            byText.insert(record.displayText, record);
            textsByAddress[record.address].append(record.displayText);
            fresh.push_back(&record);
        }
        std::sort(fresh.begin(), fresh.end(),
                  [](const Record *a, const Record *b) { return a->displayText < b->displayText; });
        QStandardItem *root = model()->invisibleRootItem();
        for (auto first = fresh.cbegin(); first != fresh.cend();) {
            const int row = insertionRow((*first)->displayText);
            auto end = fresh.cend();
            if (row < box->count()) {
                const QString next = box->itemText(row);
                end = std::find_if(first + 1, fresh.cend(), [&next](const Record *record) {
                    return !(record->displayText < next);
                });
            }
            QList<QStandardItem *> items;
            items.reserve(int(end - first));
            for (auto record = first; record != end; ++record) {
                auto *item = new QStandardItem((*record)->displayText);
                item->setData(QVariant::fromValue(**record), Qt::UserRole);
                items.append(item);
            }
            root->insertRows(row, items);
            first = end;
        }
    }

    void removeAddress(const QString &address)
    {
        const QStringList texts = textsByAddress.take(address);
        for (const QString &text : texts)
            byText.remove(text);
        removeRows(texts);
    }

    // Takes the entries of these texts out; texts not listed are skipped.
    void remove(const QStringList &listed)
    {
        QStringList texts;
        for (const QString &text : listed) {
            const auto found = byText.constFind(text);
            if (found == byText.constEnd())
                continue;
            unindexAddress(found->address, text);
            byText.erase(found);
            texts.append(text);
        }
        removeRows(texts);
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
        byText.erase(found);
        byText.insert(record.displayText, record);
        textsByAddress[record.address].append(record.displayText);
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

    const Record *find(const QString &text) const
    {
        const auto found = byText.constFind(text);
        return found == byText.constEnd() ? nullptr : &*found;
    }

    int size() const { return byText.size(); }

    QList<Record> recordsAt(const QString &address) const
    {
        QList<Record> records;
        for (const QString &text : textsByAddress.value(address))
            records.append(byText.value(text));
        return records;
    }

private:
    void removeRows(const QStringList &texts)
    {
        if (texts.isEmpty())
            return;
        const QSignalBlocker blocker(box);
        const QPersistentModelIndex current(box->model()->index(box->currentIndex(), 0));
        const QString shown = box->currentText();
        // Found before any goes and taken out from the bottom up, runs of neighbouring rows at
        // once: a node's entries are mostly one run, and the box is spared a shift per entry.
        const std::vector<int> rows = rowsOf(texts);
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
    }

    // QComboBox's own model, which the box keeps unless told otherwise.
    QStandardItemModel *model() const
    {
        auto *items = qobject_cast<QStandardItemModel *>(box->model());
        Q_ASSERT(items);
        return items;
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

    // The rows of these texts, ascending. Many texts are found in one walk of the box, which
    // then costs less than a search per text.
    std::vector<int> rowsOf(const QStringList &texts) const
    {
        std::vector<int> rows;
        rows.reserve(texts.size());
        const int count = box->count();
        int searchSteps = 1;
        while ((1 << searchSteps) <= count)
            ++searchSteps;
        if (qint64(texts.size()) * searchSteps >= count) {
            const QSet<QString> wanted(texts.cbegin(), texts.cend());
            for (int row = 0; row < count; ++row) {
                if (wanted.contains(box->itemText(row)))
                    rows.push_back(row);
            }
            return rows;
        }
        for (const QString &text : texts) {
            const int row = rowOf(text);
            if (row >= 0)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        return rows;
    }

    QComboBox *box;
    QHash<QString, Record> byText;
    QHash<QString, QStringList> textsByAddress;
};
