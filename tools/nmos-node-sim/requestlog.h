#pragma once

#include <QFile>
#include <QString>

// A line per answered request and per first announcement, written at once so that another
// process can follow it: "<microseconds since the epoch> <node> <method> <target> <status>".
class RequestLog
{
public:
    // False with the reason when the file cannot be opened for appending.
    bool open(const QString &path, QString *errorText);

    void request(const QString &node, const QByteArray &method, const QByteArray &target,
                 int status);
    // method "ANNOUNCE", target the host name the node is announced on, status 0.
    void announced(const QString &node, const QByteArray &hostname);

private:
    void write(const QString &node, const QByteArray &method, const QByteArray &target, int status);

    QFile file;
};
