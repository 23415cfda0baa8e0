/*
 * Finds the window's widgets by object name and records when rows arrive in the models of the two
 * combo boxes. Choices and clicks go through the widgets, so the window's own slots react as they
 * do to a user. A timer looks for message boxes meanwhile. Check isValid() before the other calls,
 * since they use the combo boxes and the button without a null test.
 */
#include "windowdriver.h"

#include "simlog.h"

#include "widgets/elidedlabel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

namespace {
constexpr int messageBoxCheckMs = 20;
} // namespace

WindowDriver::WindowDriver(QWidget *window) : QObject(window)
{
    txCombo = window->findChild<QComboBox *>(QStringLiteral("txCombo"));
    rxCombo = window->findChild<QComboBox *>(QStringLiteral("rxCombo"));
    connectButton = window->findChild<QPushButton *>(QStringLiteral("connectButton"));
    rxStatus = window->findChild<ElidedLabel *>(QStringLiteral("rxStatus"));
    if (!isValid())
        return;
    watch(txCombo);
    watch(rxCombo);
    connect(&boxTimer, &QTimer::timeout, this, &WindowDriver::answerMessageBox);
    boxTimer.start(messageBoxCheckMs);
}

void WindowDriver::watch(QComboBox *combo)
{
    connect(combo->model(), &QAbstractItemModel::rowsInserted, this,
            [this, combo](const QModelIndex &, int first, int last) {
                // One time for the whole batch: rows inserted together count as listed at the same
                // moment.
                const qint64 now = SimLog::nowUs();
                for (int row = first; row <= last; ++row) {
                    const QString text = combo->itemText(row);
                    if (!firstListed.contains(text))
                        firstListed.insert(text, now);
                    QSet<QString> &shown = seen[combo];
                    if (!shown.contains(text)) {
                        shown.insert(text);
                        ++perNode[text.section(QStringLiteral(" ("), 0, 0)];
                        lastNewEntry = now;
                    }
                }
                lastEntry = now;
                if (entryCallback)
                    entryCallback();
            });
}

int WindowDriver::listed() const
{
    return txCombo->count() + rxCombo->count();
}

bool WindowDriver::chooseNodes(const QString &txNode, const QString &rxNode)
{
    return choose(txCombo, txNode) && choose(rxCombo, rxNode);
}

bool WindowDriver::choose(QComboBox *combo, const QString &node)
{
    // Entries read "<node label> (<address>-<endpoint label>)".
    const QString prefix = node + QStringLiteral(" (");
    // The " (" in the prefix keeps "cam 1" from matching an entry of "cam 10".
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(prefix)) {
            combo->setCurrentIndex(i);
            // setCurrentIndex() does not emit activated(), which Qt keeps for choices by the user,
            // so it is emitted by hand.
            emit combo->activated(i);
            return true;
        }
    }
    return false;
}

void WindowDriver::clickConnect()
{
    connectButton->click();
}

QString WindowDriver::transmitterText() const
{
    return txCombo->currentText();
}

QString WindowDriver::receiverText() const
{
    return rxCombo->currentText();
}

QString WindowDriver::receiverStatus() const
{
    return rxStatus ? rxStatus->fullText() : QString();
}

void WindowDriver::answerMessageBox()
{
    // The timer also fires inside a box's exec(), which runs an event loop of its own. Modal
    // widgets of other kinds are left alone.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return;
    boxTexts.append(box->text());
    box->reject();
}
