/*
 * Swaps in a Qt message handler that stores each message in the live capture's own list and passes
 * nothing on to the handler it replaced.
 */
#include "support/logcapture.h"

namespace {
// The handler is a plain function without an object, so it finds the live capture here.
QList<QPair<QtMsgType, QString>> *activeList = nullptr;
} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT(!activeList);
    activeList = &captured;
    previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(previous);
    activeList = nullptr;
}

QStringList LogCapture::messages(QtMsgType type) const
{
    QStringList texts;
    for (const auto &message : captured) {
        if (message.first == type)
            texts.append(message.second);
    }
    return texts;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (activeList)
        activeList->append({type, text});
}
