#pragma once

#include "app/salvo.h"

#include <QList>
#include <QObject>

class QSettings;

// The operator's salvos, kept in the settings store as the setting "salvos": the text of
// their export file, written again after every change.
class SalvoStore : public QObject
{
    Q_OBJECT

public:
    explicit SalvoStore(QSettings *settings, QObject *parent = nullptr);

    // Reads the stored salvos. A stored text that does not read is moved aside to
    // "salvosUnreadable" (logged with its fault) rather than overwritten by the next save.
    void load();

    const QList<Salvo> &salvos() const { return list; }
    // Adds the salvo, or replaces the one of its name; saves.
    void put(const Salvo &salvo);
    // False when no salvo has the name.
    bool remove(const QString &name);
    // Takes every salvo of an imported file, replacing those of the same names; saves.
    void putAll(const QList<Salvo> &salvos);

signals:
    void changed();

private:
    void keep(const Salvo &salvo);
    void save();

    QSettings *settings;
    QList<Salvo> list;
};
