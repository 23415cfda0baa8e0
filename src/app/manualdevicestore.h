#pragma once

#include "app/manualdevice.h"

#include <QList>
#include <QObject>

class QSettings;

// The manual devices in order of entry, kept in the settings store as the array
// "manualDevices" of "address" and "port" values and written again after every change.
class ManualDeviceStore : public QObject
{
    Q_OBJECT

public:
    // An operator adds devices one by one; a store claiming more is damaged, and reading its
    // claimed size in full would hold start-up for minutes.
    static constexpr int maxDevices = 10000;

    explicit ManualDeviceStore(QSettings *settings, QObject *parent = nullptr);

    // Reads the stored devices as they were stored; entries without an address are left out,
    // a missing port reads as 80.
    void load();
    void save() const;

    const QList<ManualDevice> &devices() const { return list; }
    bool contains(const ManualDevice &device) const { return list.contains(device); }
    // Appends the device and saves; false, changing nothing, when it is listed already.
    bool add(const ManualDevice &device);
    // Removes the first equal entry and saves; false when there is none.
    bool remove(const ManualDevice &device);

private:
    QSettings *settings;
    QList<ManualDevice> list;
};
