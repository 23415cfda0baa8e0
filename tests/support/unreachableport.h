#pragma once

#include <QHostAddress>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A port on 127.0.0.1 that never accepts a connection, as an address where no host is: its
// listen queue holds one connection, and that is taken, so further attempts go unanswered.
class UnreachablePort
{
public:
    UnreachablePort() : fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(fd, 0);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        filler.connectToHost(QHostAddress::LocalHost, port);
        filler.waitForConnected(1000);
    }
    ~UnreachablePort() { ::close(fd); }
    UnreachablePort(const UnreachablePort &) = delete;
    UnreachablePort &operator=(const UnreachablePort &) = delete;

    quint16 port = 0;

private:
    int fd;
    QTcpSocket filler;
};
