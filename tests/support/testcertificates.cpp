/*
 * Builds a small certificate hierarchy with the openssl command line tool and loads parts of it
 * into a fake node. make() has to succeed before serve() is called, because serve() reads back the
 * files that make() wrote. The openssl runs share the temporary folder as working directory, so
 * their arguments can be bare file names.
 */
#include "support/testcertificates.h"

#include "support/fakenode.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

bool TestCertificates::make()
{
    // The CAs come first because signing a node certificate reads the CA's .pem and .key; the
    // chain stops at the first step that fails.
    return dir.isValid() && makeCa("plant-ca") && makeCa("other-ca")
        && makeNodeCertificate("node", "plant-ca", "IP:127.0.0.1")
        && makeNodeCertificate("elsewhere", "plant-ca", "DNS:node.example");
}

bool TestCertificates::serve(FakeNode &node, const QString &certificate) const
{
    QFile certificateFile(file(certificate + ".pem"));
    QFile keyFile(file(certificate + ".key"));
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    // The algorithm has to match the "ec" keys openssl was asked for; a key that does not parse
    // comes out null.
    const QSslKey key(keyFile.readAll(), QSsl::Ec);
    if (key.isNull())
        return false;
    node.useTls(QSslCertificate::fromData(certificateFile.readAll()), key);
    return true;
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    // This also fails when openssl could not be started or runs longer than 30 seconds.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(arguments.join(' ')),
                 process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool TestCertificates::makeCa(const QString &name)
{
    return openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "2",
                    "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
}

bool TestCertificates::makeNodeCertificate(const QString &name, const QString &ca,
                                           const QString &subjectAltName)
{
    QFile extensions(file(name + ".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("basicConstraints=CA:FALSE\nsubjectAltName=" + subjectAltName.toUtf8()
                     + "\nextendedKeyUsage=serverAuth\n");
    // Closing flushes the text to disk, where openssl, a separate process, reads it.
    extensions.close();
    // The request carries only key and subject; the extensions enter at signing, through -extfile.
    return openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name})
        && openssl({"x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                    "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile",
                    name + ".ext"});
}
