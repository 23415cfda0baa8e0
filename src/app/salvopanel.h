#pragma once

#include "app/salvo.h"
#include "nmos/taitime.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class PlantSource;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class QNetworkAccessManager;
class QPushButton;
class QSettings;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SalvoStore;
class SalvoTake;

// The plant window's salvos: the stored list, the chosen salvo's routes as a table to edit,
// export and import of the file, and Take, now or at one instant, with the takes listed
// below as their routes are staged, activated or fail.
class SalvoPanel : public QWidget
{
    Q_OBJECT

public:
    // The ids selected in the plant's receiver and sender tables.
    struct Selection
    {
        QStringList receiverIds;
        QStringList senderIds;
    };
    using SelectionOf = std::function<Selection()>;

    // Takes listed at most; the oldest finished ones leave first.
    static constexpr int maxTakesShown = 20;

    SalvoPanel(PlantSource *source, QNetworkAccessManager *manager, QSettings *settings,
               SelectionOf selection, QWidget *parent = nullptr);

    SalvoStore *store() const { return salvos; }
    // The salvo shown in the table; empty name when none.
    Salvo currentSalvo() const;
    void selectSalvo(const QString &name);

    // A salvo of the selected receivers, each with what it receives now.
    bool saveSelection(const QString &name);
    // What Export... and Import... do once a file is chosen. An import that does not read
    // takes nothing and says "Line N: reason".
    bool exportTo(const QString &path, QString *errorText);
    bool importFrom(const QString &path, QString *errorText);

    // The instant a timed take would use now; nothing for "Now".
    std::optional<TaiTime> chosenInstant(QString *errorText) const;
    // Devices asked at once by each take.
    void setConcurrency(int devices) { concurrency = devices; }

signals:
    void takeStarted(SalvoTake *take);
    void takeFinished(SalvoTake *take);

private:
    void buildSalvoColumn(QWidget *column);
    void buildRouteColumn(QWidget *column);
    void buildTakeColumn(QWidget *column);
    void showSalvos();
    void showRoutes();
    void saveClicked();
    void deleteClicked();
    void exportClicked();
    void importClicked();
    void addSelected();
    void removeRoutes();
    void setSender(bool off);
    void edit(const std::function<void(Salvo &)> &change);
    QList<int> selectedRouteRows() const;
    void take();
    void track(SalvoTake *take);
    void showRoute(SalvoTake *take, int index);
    void showCountdowns();
    void report(SalvoTake *take);
    void cancelSelected();
    SalvoTake *selectedTake() const;
    void dropOldTakes();

    PlantSource *source;
    QNetworkAccessManager *manager;
    SalvoStore *salvos;
    SelectionOf selection;
    int concurrency;
    QListWidget *salvoList;
    QTableWidget *routeTable;
    QComboBox *timing;
    QSpinBox *seconds;
    QDateTimeEdit *wallClock;
    QPushButton *takeButton;
    QPushButton *cancelButton;
    QTreeWidget *takeTree;
    QLabel *status;
    QList<QPair<SalvoTake *, QTreeWidgetItem *>> takes;
};
