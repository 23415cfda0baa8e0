#pragma once

#include <QString>

// A node the operator entered by address and port.
struct ManualDevice
{
    QString address;
    int port = 80;

    // "address:port", the node address under which its entries are listed.
    QString key() const { return address + QLatin1Char(':') + QString::number(port); }

    // The same entry: address compared exactly, letter case included.
    bool operator==(const ManualDevice &other) const
    {
        return address == other.address && port == other.port;
    }
};
