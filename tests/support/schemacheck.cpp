/*
 * Runs a Python validator as a child process, feeds it the JSON on standard input and turns its
 * exit code and output into an error text; the remaining functions build paths below the AMWA
 * folder.
 */
#include "support/schemacheck.h"

#include <QProcess>

QString schemaErrors(const QByteArray &json, const QString &schemaFile)
{
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/support/validate_json.py"), schemaFile});
    if (!python.waitForStarted())
        return QStringLiteral("cannot start /usr/bin/python3");
    python.write(json);
    // Signals the end of the input, for a script that reads until then.
    python.closeWriteChannel();
    if (!python.waitForFinished(60000))
        return QStringLiteral("schema validation did not finish");
    if (python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        return {};
    const QString output
        = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    // An empty result means valid, so a silent failure needs a text of its own.
    return output.isEmpty() ? QStringLiteral("validation failed") : output;
}

QString is04Schema(const QString &name)
{
    return QStringLiteral(PATCHDECK_AMWA_DIR "/is-04-v1.3/APIs/schemas/") + name;
}

QString is05Schema(const QString &name)
{
    return QStringLiteral(PATCHDECK_AMWA_DIR "/is-05-v1.1/APIs/schemas/") + name;
}

QString is04Example(const QString &name)
{
    return QStringLiteral(PATCHDECK_AMWA_DIR "/is-04-v1.3/examples/") + name;
}
