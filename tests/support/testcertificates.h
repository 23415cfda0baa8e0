#pragma once

#include <QString>
#include <QTemporaryDir>

class FakeNode;

// Certificates made by openssl for one test run: a plant CA, a second CA nobody trusts, and
// node certificates signed by the plant CA, "node" for 127.0.0.1 and "elsewhere" for another
// name. Files are <name>.pem and <name>.key in a temporary folder.
class TestCertificates
{
public:
    // False (with a warning) when openssl failed.
    bool make();
    QString file(const QString &name) const { return dir.filePath(name); }
    QString path() const { return dir.path(); }
    // The node speaks https with this certificate from now on.
    bool serve(FakeNode &node, const QString &certificate) const;

private:
    bool openssl(const QStringList &arguments);
    bool makeCa(const QString &name);
    bool makeNodeCertificate(const QString &name, const QString &ca, const QString &subjectAltName);

    QTemporaryDir dir;
};
