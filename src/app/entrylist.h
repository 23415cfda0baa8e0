#pragma once

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPersistentModelIndex>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QVariant>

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

    // Adds the records whose text is not listed yet; listed entries stay as they are.
    void add(const QList<Record> &records)
    {
        for (const Record &record : records) {
            if (byText.contains(record.displayText))
                continue;
            byText.insert(record.displayText, record);
            textsByAddress[record.address].append(record.displayText);
            box->insertItem(insertionRow(record.displayText), record.displayText,
                            QVariant::fromValue(record));
        }
    }

    void removeAddress(const QString &address)
    {
        const QStringList texts = textsByAddress.take(address);
        if (texts.isEmpty())
            return;
        const QSignalBlocker blocker(box);
        const QPersistentModelIndex current(box->model()->index(box->currentIndex(), 0));
        const QString shown = box->currentText();
        for (const QString &text : texts) {
            byText.remove(text);
            const int row = rowOf(text);
            if (row >= 0)
                box->removeItem(row);
        }
        // QComboBox makes a neighbour current in place of a removed current item, and
        // shows the current item's text again when rows above it go.
        box->setCurrentIndex(current.isValid() ? current.row() : -1);
        if (box->currentText() != shown)
            box->setEditText(shown);
    }

    const Record *find(const QString &text) const
    {
        const auto found = byText.constFind(text);
        return found == byText.constEnd() ? nullptr : &*found;
    }

    int size() const { return byText.size(); }

private:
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

    QComboBox *box;
    QHash<QString, Record> byText;
    QHash<QString, QStringList> textsByAddress;
};
