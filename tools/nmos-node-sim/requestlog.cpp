/*
 * Appends one space-separated line per event to a file. open() has to succeed first; request() and
 * announced() then both end in write(), which does nothing while the file is closed, so neither
 * has to ask whether a log was wanted.
 */
#include "requestlog.h"

#include <chrono>

bool RequestLog::open(const QString &path, QString *errorText)
{
    file.setFileName(path);
    // Append keeps the lines already in the file, so several runs can share one log.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return true;
    *errorText
        = QStringLiteral("Cannot write the request log %1: %2").arg(path, file.errorString());
    return false;
}

void RequestLog::request(const QString &node, const QByteArray &method, const QByteArray &target,
                         int status)
{
    write(node, method, target, status);
}

void RequestLog::announced(const QString &node, const QByteArray &hostname)
{
    write(node, "ANNOUNCE", hostname, 0);
}

void RequestLog::write(const QString &node, const QByteArray &method, const QByteArray &target,
                       int status)
{
    if (!file.isOpen())
        return;
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Spaces would split the fields; a label may have them.
    QByteArray name = node.toUtf8();
    name.replace(' ', '_');
    // Put together whole and handed over in one call, so that a line does not go out field by
    // field.
    file.write(QByteArray::number(static_cast<qint64>(now.count())) + ' ' + name + ' ' + method
               + ' ' + target + ' ' + QByteArray::number(status) + '\n');
}
