#pragma once

#include <QString>

// A node the operator entered by address and port.
struct ManualDevice
{
    QString address;
    int port = 80;

    // "address:port", as the operator sees the device.
    QString key() const { return address + QLatin1Char(':') + QString::number(port); }
    // The node address its requests and entries use; empty when the address is not a bare
    // host (an IPv6 address gets its brackets).
    QString nodeAddress() const;

    // The same entry: address compared exactly, letter case included.
    bool operator==(const ManualDevice &other) const
    {
        return address == other.address && port == other.port;
    }
};
