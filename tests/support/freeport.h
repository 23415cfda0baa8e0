#pragma once

#include <QTcpServer>

// A loopback port on which nothing listens (it was free a moment ago).
inline quint16 unusedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
