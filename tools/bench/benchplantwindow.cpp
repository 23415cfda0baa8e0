#include "bench.h"

#include "simlog.h"
#include "wait.h"

#include "app/plantrows.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>

namespace {

constexpr int rowsTimeoutMs = 30000;

QWidget *plantWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("plantWindow"))
            return widget;
    }
    return nullptr;
}

int rowsOf(QWidget *window, const char *table)
{
    const auto *view = window ? window->findChild<QTableView *>(QLatin1String(table)) : nullptr;
    return view ? view->model()->rowCount() : 0;
}

// Whether the table's rows hold every text and are sorted and filtered by them.
bool settled(QWidget *window, const char *table)
{
    const auto *view = window ? window->findChild<QTableView *>(QLatin1String(table)) : nullptr;
    const auto *rows = view ? qobject_cast<const PlantRows *>(view->model()) : nullptr;
    return !rows || (rows->hasAllTexts() && !rows->isSorting());
}

} // namespace

void Bench::measurePlantWindow(QWidget *mainWindow, const QString &filterText,
                               RegistryPlantResult *result)
{
    auto *button = mainWindow->findChild<QPushButton *>(QStringLiteral("plantButton"));
    if (!button) {
        result->plantNote = QStringLiteral("the window has no Plant button");
        return;
    }
    monitor.takePhaseGapMs();
    const double rssBefore = GuiMonitor::rssMb();
    const qint64 pressUs = SimLog::nowUs();
    button->click();
    QWidget *window = plantWindow();
    const bool shown = Wait::until(
        [&] {
            return rowsOf(window, "receiverTable") >= result->expectedReceivers
                && rowsOf(window, "senderTable") >= result->expectedReceivers;
        },
        rowsTimeoutMs);
    if (window)
        window->repaint();
    result->plantReceiverRows = rowsOf(window, "receiverTable");
    result->plantSenderRows = rowsOf(window, "senderTable");
    if (!shown) {
        result->plantNote = QStringLiteral("%1 of %2 receiver rows after %3 s")
                                .arg(result->plantReceiverRows)
                                .arg(result->expectedReceivers)
                                .arg(rowsTimeoutMs / 1000);
        return;
    }
    result->plantShownMs = (SimLog::nowUs() - pressUs) / 1e3;
    // The rows show by their first column while their other texts are made: the memory, the
    // gap and the keys are taken once they are.
    Wait::until([&] { return settled(window, "receiverTable") && settled(window, "senderTable"); },
                rowsTimeoutMs);
    result->plantNote = QStringLiteral("every text made %1 ms after the press")
                            .arg((SimLog::nowUs() - pressUs) / 1e3, 0, 'f', 0);
    result->plantOpenGapMs = monitor.takePhaseGapMs();
    result->plantAddedMb = GuiMonitor::rssMb() - rssBefore;

    // Typed one key at a time, each filtering both tables at once, then cleared as one more
    // key. Each key's time includes the events it left (the views lay their rows out later),
    // which would otherwise fall to the next key or phase.
    auto *filter = window->findChild<QLineEdit *>(QStringLiteral("plantFilter"));
    double slowest = 0;
    const auto type = [&](const std::function<void()> &key) {
        const qint64 keyUs = SimLog::nowUs();
        key();
        QCoreApplication::processEvents();
        window->repaint();
        slowest = std::max(slowest, (SimLog::nowUs() - keyUs) / 1e3);
    };
    for (const QChar key : filterText)
        type([&] { filter->insert(QString(key)); });
    type([&] { filter->clear(); });
    result->filterKeystrokeMs = slowest;
    // The keystrokes' own stalls are timed above; the next phase starts clean.
    monitor.takePhaseGapMs();
}
