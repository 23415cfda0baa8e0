#pragma once

#include <QString>

#include <optional>

// A node the operator entered by address and port. An address of a node spoken to over https
// begins with "https://".
struct ManualDevice
{
    QString address;
    int port = 80;

    // The device that the Add Device dialog's texts name: the address a host, host:port, an
    // IPv6 address or [IPv6]:port, optionally after "http://" or "https://" (a port in it takes
    // the place of the port box's). Null, with the reason in errorText, when they name none.
    static std::optional<ManualDevice> fromTyped(const QString &typed, int port,
                                                 QString *errorText);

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
