#include "app/manualdevice.h"

#include "nmos/nodeaddress.h"

QString ManualDevice::nodeAddress() const
{
    const NodeAddress host = NodeAddress::fromText(address);
    if (host.isNull() || host.port() >= 0)
        return {};
    return NodeAddress(host.host(), port).toString();
}
