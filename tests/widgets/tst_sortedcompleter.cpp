/*
 * Changes a combo box's model through scripted inserts, removals and renames, and checks after
 * each step that the completer offers the same texts in case-insensitive order. The steps are
 * strings from the data rows, split into a verb, a row and the rest. They touch only the box and
 * its model, so the completer has to follow by itself. A prefix lookup after the last step checks
 * the search.
 */
#include "widgets/sortedcompleter.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCompleter>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QtTest>

#include <algorithm>

namespace {

// Reads the completer's whole source model, not its filtered completion model, so the prefix in
// force hides no rows.
QStringList completionTexts(const QComboBox &box)
{
    const QAbstractItemModel *model = box.completer()->model();
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

// The box's texts in the order QCompleter's case-insensitive search expects.
bool caseInsensitivelySorted(const QStringList &texts)
{
    // Texts that differ only in case count as equal here, so "CAM" and "cam" may stand in either
    // order.
    return std::is_sorted(texts.cbegin(), texts.cend(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

QStringList sortedBoxTexts(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    // Plain QString order is case-sensitive and tells "CAM" from "cam", so the same texts give the
    // same list however they were ordered before.
    std::sort(texts.begin(), texts.end());
    return texts;
}

} // namespace

class tst_SortedCompleter : public QObject
{
    Q_OBJECT

private slots:
    void followsTheBox_data();
    void followsTheBox();
};

// Steps: "insert <row> <text>|<text>..." puts a block of rows in at once, "remove <row>
// <count>" takes a block out, "rename <row> <text>" changes one row's text.
void tst_SortedCompleter::followsTheBox_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("completion");

    // The box ends as alpha, Beta, Cam2, cam1, CAM3, Mon1, while the completer has to offer cam1
    // before Cam2.
    QTest::newRow("blocks_merged")
        << QStringList {"insert 0 Cam2|Mon1", "insert 1 cam1|CAM3", "insert 0 alpha|Beta"} << "cam3"
        << "CAM3";
    // The removals take "Cam" and then "CAM", leaving "cam" and "camera": the exact variant has to
    // go, although all three compare equal without case.
    QTest::newRow("case_variants_removed_one_by_one")
        << QStringList {"insert 0 CAM|Cam|cam|camera", "remove 1 1", "remove 0 1"} << "CAMe"
        << "camera";
    QTest::newRow("block_removed")
        << QStringList {"insert 0 a1|a2|b1|b2|c1", "remove 1 3", "insert 2 B3"} << "b"
        << "B3";
    QTest::newRow("renamed_row") << QStringList {"insert 0 Cam1|Cam2", "rename 0 Zoom"} << "zo"
                                 << "Zoom";
    // The two characters are the capital and small form of one letter, each a surrogate pair in
    // UTF-16, so case has to be folded by code point.
    QTest::newRow("beyond_basic_plane")
        << QStringList {QString("insert 0 x%1|X%2|y")
                            .arg(QString::fromUcs4(U"\U00010400"),
                                 QString::fromUcs4(U"\U00010428"))}
        << QString("x%1").arg(QString::fromUcs4(U"\U00010428")) << "";
}

// After every change the completer offers the box's texts, case-insensitively sorted, and
// completes a prefix whatever its letter case.
void tst_SortedCompleter::followsTheBox()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, prefix);
    QFETCH(QString, completion);

    QComboBox box;
    box.setEditable(true);
    installSortedCompleter(&box);
    auto *model = qobject_cast<QStandardItemModel *>(box.model());
    QVERIFY(model);
    // Set before the first step, so that the changes arrive with a search already in place.
    box.completer()->setCompletionPrefix(prefix);
    for (const QString &step : qAsConst(steps)) {
        const QString verb = step.section(' ', 0, 0);
        const int row = step.section(' ', 1, 1).toInt();
        // Runs from the third field to the end, which keeps spaces inside the texts.
        const QString rest = step.section(' ', 2);
        if (verb == QLatin1String("insert")) {
            QList<QStandardItem *> items;
            for (const QString &text : rest.split('|'))
                items.append(new QStandardItem(text));
            // One call announces the block as a single range of rows; the model takes ownership of
            // the items.
            model->invisibleRootItem()->insertRows(row, items);
        } else if (verb == QLatin1String("remove")) {
            model->removeRows(row, rest.toInt());
        } else if (verb == QLatin1String("rename")) {
            box.setItemText(row, rest);
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
        const QStringList offered = completionTexts(box);
        QVERIFY2(caseInsensitivelySorted(offered), qPrintable(offered.join('|')));
        QStringList offeredSorted = offered;
        std::sort(offeredSorted.begin(), offeredSorted.end());
        QCOMPARE(offeredSorted, sortedBoxTexts(box));
    }
    box.completer()->setCompletionPrefix(prefix);
    // An empty expectation marks the row where two texts match equally well and either may come
    // first, so the matches are counted instead.
    if (completion.isEmpty())
        QCOMPARE(box.completer()->completionCount(), 2);
    else
        QCOMPARE(box.completer()->currentCompletion(), completion);
}

QTEST_MAIN(tst_SortedCompleter)
#include "tst_sortedcompleter.moc"
