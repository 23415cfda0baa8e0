#pragma once

#include "app/manualdevice.h"

#include <QList>
#include <QSettings>
#include <QStringList>

// The application's settings store as the manual devices' tests read and write it.

inline QSettings store()
{
    return QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck"));
}

inline QStringList keysOf(const QList<ManualDevice> &devices)
{
    QStringList keys;
    for (const ManualDevice &device : devices)
        keys.append(device.key());
    return keys;
}

// The stored array as "address:port" per entry, read back the way QSettings stores it.
inline QStringList storedKeys()
{
    QSettings settings = store();
    QStringList keys;
    const int count = settings.beginReadArray(QStringLiteral("manualDevices"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        keys.append(settings.value("address").toString() + ':' + settings.value("port").toString());
    }
    settings.endArray();
    return keys;
}

inline void storeDevices(const QList<ManualDevice> &devices)
{
    QSettings settings = store();
    settings.beginWriteArray(QStringLiteral("manualDevices"));
    for (int i = 0; i < devices.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue("address", devices.at(i).address);
        settings.setValue("port", devices.at(i).port);
    }
    settings.endArray();
}
