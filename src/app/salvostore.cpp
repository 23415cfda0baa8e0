/*
 * Holds the salvos as a list in memory and mirrors the whole list as one text in the settings.
 * put(), putAll() and remove() edit the list and then call save(), which writes the text before it
 * emits changed(). load() goes the other way and replaces the list with what it read.
 */
#include "app/salvostore.h"

#include "app/applogging.h"
#include "app/salvofile.h"

#include <QSettings>

#include <algorithm>

namespace {
const QString salvosKey = QStringLiteral("salvos");
const QString unreadableKey = QStringLiteral("salvosUnreadable");
} // namespace

SalvoStore::SalvoStore(QSettings *settings, QObject *parent) : QObject(parent), settings(settings)
{
}

void SalvoStore::load()
{
    const QVariant stored = settings->value(salvosKey);
    if (!stored.isValid())
        return;
    const SalvoFile::ReadResult result = SalvoFile::read(stored.toString().toUtf8());
    if (!result.ok()) {
        qCWarning(lcDevices).noquote() << "Salvos: the stored salvos do not read, kept as"
                                       << unreadableKey << "-" << result.errorText();
        // Copied aside before the key is removed, so the text is under one key or the other
        // throughout; a text set aside earlier is overwritten.
        settings->setValue(unreadableKey, stored);
        settings->remove(salvosKey);
        return;
    }
    list = result.salvos;
    emit changed();
}

void SalvoStore::put(const Salvo &salvo)
{
    keep(salvo);
    save();
}

bool SalvoStore::remove(const QString &name)
{
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Salvo &kept) { return kept.name == name; }),
               list.end());
    if (list.size() == before)
        return false;
    save();
    return true;
}

void SalvoStore::putAll(const QList<Salvo> &salvos)
{
    // One save after the loop makes a whole import one write and one changed().
    for (const Salvo &salvo : salvos)
        keep(salvo);
    save();
}

void SalvoStore::keep(const Salvo &salvo)
{
    // A replaced salvo keeps its position; a new one goes last.
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&](const Salvo &kept) { return kept.name == salvo.name; });
    if (same != list.end())
        *same = salvo;
    else
        list.append(salvo);
}

void SalvoStore::save()
{
    settings->setValue(salvosKey, QString::fromUtf8(SalvoFile::write(list)));
    emit changed();
}
