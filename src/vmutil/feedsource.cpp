/*
 * Loads a small document from a file or over HTTP into memory, blocking until it is there or has
 * failed. readFeed() picks the way by the URL scheme; both ways enforce the same size limit, and
 * on failure they return false with a reason in the error text.
 */
#include "feedsource.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace VmUtil {

namespace {

bool readFile(const QString &path, QByteArray *document, QString *error)
{
    // Opening a FIFO or a device blocks or never ends; a feed is only ever a plain file.
    const QFileInfo info(path);
    // A missing path passes this test on purpose, so that open() reports the system's own reason.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *document = file.read(maxFeedBytes + 1);
    // One byte more than the limit was requested: 65536 bytes pass, while a 65537th shows that the
    // file is too large without reading the rest.
    if (document->size() > maxFeedBytes) {
        *error = QStringLiteral("larger than %1 bytes").arg(maxFeedBytes);
        return false;
    }
    return true;
}

bool fetch(const QUrl &url, QByteArray *document, QString *error)
{
    if (!QCoreApplication::instance()) {
        *error = QStringLiteral("no application object for network access");
        return false;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // This timeout concerns a transfer that stalls; a server sending slowly but steadily is
    // stopped by the deadline timer below.
    request.setTransferTimeout(feedTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    // The HTTP thread reads no further ahead than this: the limit holds while reading, not
    // once an endless answer is in memory.
    reply->setReadBufferSize(maxFeedBytes + 1);

    // A local loop makes the asynchronous reply look synchronous. User input is held back while it
    // runs, but timers and other events are still delivered, so callers must expect other code to
    // run meanwhile.
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    bool tooLarge = false;
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QByteArray received;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        received += reply->readAll();
        if (received.size() > maxFeedBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(feedTimeoutMs);
    // The deadline's handler aborts the reply, which finishes it, so the loop always ends.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // The two flags are tested before the reply's error, because abort() also sets one and its
    // text would hide the real cause.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    if (timedOut)
        *error = QStringLiteral("no answer within %1 ms").arg(feedTimeoutMs);
    else if (tooLarge)
        *error = QStringLiteral("larger than %1 bytes").arg(maxFeedBytes);
    else if (reply->error() != QNetworkReply::NoError)
        *error = reply->errorString();
    else if (status < 200 || status > 299)
        *error = QStringLiteral("HTTP status %1").arg(status);
    else
        ok = true;
    if (ok)
        *document = received + reply->readAll();
    delete reply;
    return ok;
}

} // namespace

bool readFeed(const QString &location, QByteArray *document, QString *error)
{
    // Strict parsing leaves a path that is no valid URL without a scheme. Such text, and any
    // scheme other than http, https and file, is opened as a plain path.
    const QUrl url(location, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return fetch(url, document, error);
    if (scheme == QLatin1String("file"))
        return readFile(url.toLocalFile(), document, error);
    return readFile(location, document, error);
}

} // namespace VmUtil
