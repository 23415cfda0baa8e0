/*
 * Runs a Python DNS server as a child process and talks to it over its standard streams: a zone
 * goes in as one line of JSON, and a fixed word on a line of its own comes back. start() has to
 * succeed before serve(), which writes to the same process.
 */
#include "support/dnsserver.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
constexpr int answerTimeoutMs = 10000;
}

DnsServer::~DnsServer()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    process.kill();
    process.waitForFinished(2000);
}

bool DnsServer::start()
{
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/support/dns_server.py")});
    return process.waitForStarted() && waitFor("ready");
}

bool DnsServer::serve(const QJsonArray &records, const QStringList &silent)
{
    const QJsonObject zone {{"records", records}, {"silent", QJsonArray::fromStringList(silent)}};
    // The newline ends the message, so the JSON has to be compact: the indented form would contain
    // newlines of its own.
    process.write(QJsonDocument(zone).toJson(QJsonDocument::Compact) + '\n');
    return waitFor("ok");
}

QString DnsServer::errors()
{
    return QString::fromUtf8(process.readAllStandardError());
}

bool DnsServer::waitFor(const QByteArray &line)
{
    // One deadline covers all rounds of the loop, so output that arrives in pieces cannot stretch
    // the wait beyond 10 s.
    const QDeadlineTimer deadline(answerTimeoutMs);
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()
            || !process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return process.readLine().trimmed() == line;
}

QJsonArray DnsServer::instance(const QString &instance, const QString &type, const QString &domain,
                               const QString &target, quint16 port, const QStringList &txt)
{
    const QString service = type + QLatin1Char('.') + domain;
    const QString name = instance + QLatin1Char('.') + service;
    return {QJsonObject {{"name", service}, {"type", "PTR"}, {"target", name}},
            QJsonObject {{"name", name}, {"type", "SRV"}, {"target", target}, {"port", port}},
            QJsonObject {
                {"name", name}, {"type", "TXT"}, {"strings", QJsonArray::fromStringList(txt)}}};
}

QJsonObject DnsServer::address(const QString &name, const QString &address)
{
    return {{"name", name},
            {"type", address.contains(QLatin1Char(':')) ? "AAAA" : "A"},
            {"address", address}};
}
