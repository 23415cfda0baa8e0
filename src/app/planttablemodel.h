#pragma once

#include "nmos/plantsnapshot.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <functional>

class PlantSource;

// The rows of one kind of endpoint, one per id, each with its column texts kept, so that
// sorting and filtering a plant's rows read no records. A change of the source updates only
// the rows it touches: rows come and go through insertions and removals and change through
// dataChanged, so that a view's selection stays on its ids. A plant's rows made all at once
// (the first records of a large plant) are made on the thread pool from a copy of the
// records, which costs no more than a reference while the source keeps them unchanged.
class PlantTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int IdRole = Qt::UserRole;
    // Up to this many rows are made at once on the window's thread.
    static constexpr int rowsMadeAtOnce = 2048;
    // The column a plant's rows made off the window's thread hold first: they are sorted and
    // shown by it while their other texts are made.
    static constexpr int firstColumn = 0;

    ~PlantTableModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The row of this id; -1 when none.
    int rowOf(const QString &id) const { return rows.value(id, -1); }
    QString idAt(int row) const { return ids.value(row); }
    const QString &text(int row, int column) const
    {
        static const QString none;
        if (row < 0 || row >= values.size())
            return none;
        const QStringList &texts = values.at(row).texts;
        return column >= 0 && column < texts.size() ? texts.at(column) : none;
    }

    const PlantSource *source() const { return plant; }

    struct Row
    {
        QStringList texts; // the stamp's text last, when there is one
    };
    // Every row's texts by row, as a copy that costs a reference while the rows stay.
    QVector<Row> allRows() const { return values; }

    // Where the stamps' time comes from; the local clock unless set.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock) { now = std::move(clock); }
    // Whether the rows are being made off the window's thread.
    bool isLoading() const { return loading != nullptr; }
    // Whether text() has every column; else only the first column (data() has all).
    bool hasAllTexts() const { return !firstOnly; }

signals:
    // The rows shown by their first column only hold all their texts now.
    void allTextsMade();

protected:
    // headers: the columns; stampedColumn: the column whose change the last, "Since" column
    // stamps with the local time (-1: none).
    PlantTableModel(const PlantSource *source, const QStringList &headers, int stampedColumn,
                    QObject *parent);
    // Builds every row; the subclass calls it once it can answer rowTexts().
    void load();

    // How rows are made from records: every row's id and texts but the stamp (or its first
    // column's only), and the texts of the row of an id (false when it is no row). Called on
    // other threads: they hold nothing of the model.
    using RowMade = std::function<void(const QString &, QStringList *)>;
    struct RowTexts
    {
        // Walks the records themselves: a lookup by id per row cost a tenth of the rows' time.
        std::function<void(const PlantSnapshot &, bool firstOnly, const RowMade &)> each;
        std::function<bool(const PlantSnapshot &, const QString &, QStringList *)> of;
    };
    virtual RowTexts rowTexts() const = 0;
    // RowTexts over one kind of record, each row's texts made by texts(plant, record, formats,
    // words); a row by its first column only is the record's listed label.
    template <typename Record, typename Words, typename Texts>
    static RowTexts rowTextsOver(const QHash<QString, Record> &(PlantSnapshot::*records)() const,
                                 Texts texts);
    // The ids whose rows the change may touch, its own included.
    virtual QSet<QString> touchedBy(const PlantChange &change) const = 0;

private:
    void stamp(Row *row, const QDateTime &time);
    // Rows share one copy of each text: a plant's formats, states and names repeat row after
    // row.
    void share(QStringList *texts);
    // shareIn() once the texts' data already known as the shared copies are left alone.
    static void shareIn(QSet<QString> *shared, QSet<const void *> *sharedData, QStringList *texts);
    static void shareIn(QSet<QString> *shared, QStringList *texts);

    struct Rows
    {
        QVector<QString> ids;
        QVector<Row> values;
        QHash<QString, int> rows;
        QSet<QString> texts;
    };
    // A large plant's rows are made in two parts: the ids and the first column, shown once
    // sorted, then the other texts.
    enum class Part { All, FirstColumn, OtherTexts };
    static Rows made(const PlantSnapshot &plant, const RowTexts &rowTexts, int stampedColumn,
                     const QString &stamp, Part part);
    void loadInBackground();
    void makeInBackground(Part part);
    void loaded();
    // A text of a row made by its first column only.
    QString textMeanwhile(int row, int column) const;
    void take(const PlantChange &change);
    void removeRows(QVector<int> dropped);

    const PlantSource *plant;
    QStringList headers;
    int stampedColumn;
    QVector<QString> ids;
    QVector<Row> values;
    QHash<QString, int> rows;
    QSet<QString> texts;
    Clock now = &QDateTime::currentDateTime;
    QFutureWatcher<Rows> *loading = nullptr;
    bool firstOnly = false;
    // While rows are made off the window's thread: what they are made of and how, and their
    // stamp.
    PlantSnapshot madeFrom;
    RowTexts madeBy;
    QString madeStamp;
    // What changed while the rows were being made.
    PlantChange changedMeanwhile;
};

// The short name of a format URN: "video" for urn:x-nmos:format:video.
QString formatName(const QString &format);

// formatName() made once per format, so that rows share the name rather than each making its
// own; a plant's pooled formats are found by their data alone.
class FormatNames
{
public:
    const QString &of(const QString &format);

private:
    struct Known
    {
        QString format;
        QString name;
    };
    QVector<Known> known;
};

template <typename Record, typename Words, typename Texts>
PlantTableModel::RowTexts
PlantTableModel::rowTextsOver(const QHash<QString, Record> &(PlantSnapshot::*records)() const,
                              Texts texts)
{
    const auto each
        = [records, texts](const PlantSnapshot &plant, bool firstOnly, const RowMade &made) {
              FormatNames formats;
              const Words words;
              for (const Record &record : (plant.*records)()) {
                  QStringList row = firstOnly ? QStringList {plant.listedLabel(record)}
                                              : texts(plant, record, &formats, words);
                  made(record.id, &row);
              }
          };
    const auto of
        = [records, texts, formats = FormatNames(), words = Words()](
              const PlantSnapshot &plant, const QString &id, QStringList *rowTexts) mutable {
              const QHash<QString, Record> &all = (plant.*records)();
              const auto record = all.constFind(id);
              if (record == all.constEnd())
                  return false;
              *rowTexts = texts(plant, *record, &formats, words);
              return true;
          };
    return {each, of};
}
