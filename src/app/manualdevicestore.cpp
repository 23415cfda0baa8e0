/*
 * Keeps the manual devices in memory and mirrors them to a QSettings array. load() fills the list,
 * and each successful add() or remove() rewrites the whole array through save(). The settings
 * object is not owned and must outlive the store's use of it.
 */
#include "app/manualdevicestore.h"

#include "app/applogging.h"

#include <QSettings>

namespace {
const QString arrayName = QStringLiteral("manualDevices");
const QString addressKey = QStringLiteral("address");
const QString portKey = QStringLiteral("port");
} // namespace

ManualDeviceStore::ManualDeviceStore(QSettings *settings, QObject *parent)
    : QObject(parent), settings(settings)
{
}

// Appends to the list without clearing it, so call it once, on an empty store; a second call would
// double the entries.
void ManualDeviceStore::load()
{
    int count = settings->beginReadArray(arrayName);
    if (count > maxDevices) {
        qCWarning(lcDevices).noquote() << "Manual devices: the settings list" << count
                                       << "entries; reading the first" << maxDevices;
        count = maxDevices;
    }
    for (int i = 0; i < count; ++i) {
        settings->setArrayIndex(i);
        ManualDevice device;
        device.address = settings->value(addressKey).toString();
        device.port = settings->value(portKey, 80).toInt();
        if (!device.address.isEmpty())
            list.append(device);
    }
    settings->endArray();
}

void ManualDeviceStore::save() const
{
    // No size is passed, so endArray() records it from the highest index set: three devices use
    // indexes 0 to 2 and give size 3. That size is what load() goes by.
    settings->beginWriteArray(arrayName);
    for (int i = 0; i < list.size(); ++i) {
        settings->setArrayIndex(i);
        settings->setValue(addressKey, list.at(i).address);
        settings->setValue(portKey, list.at(i).port);
    }
    settings->endArray();
}

bool ManualDeviceStore::add(const ManualDevice &device)
{
    // Equality is exact, so "Node.local" and "node.local" on the same port are two entries.
    if (list.contains(device))
        return false;
    list.append(device);
    save();
    return true;
}

bool ManualDeviceStore::remove(const ManualDevice &device)
{
    // Equal entries are interchangeable, so the first one equal to the given one goes.
    if (!list.removeOne(device))
        return false;
    save();
    return true;
}
