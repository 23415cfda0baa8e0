#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the messages written while it lives, so a test can tell that something was not
// logged. One at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList messages(QtMsgType type) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QtMessageHandler previous;
    QList<QPair<QtMsgType, QString>> captured;
};
