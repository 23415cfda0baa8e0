#include "nmos/nodetls.h"

#include "nmos/nmoslogging.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QSslCertificate>
#include <QStringList>

namespace {

// A bundle of every public CA is well below this; anything larger is not a CA bundle.
constexpr qint64 maxBundleBytes = 4 * 1024 * 1024;

QStringList bundlePaths()
{
    QStringList paths;
    const QString setting = QSettings().value(NodeTls::bundleSetting).toString();
    if (!setting.isEmpty())
        paths.append(setting);
    const QString variable = qEnvironmentVariable(NodeTls::bundleVariable);
    if (!variable.isEmpty() && !paths.contains(variable))
        paths.append(variable);
    return paths;
}

// Only a regular file is read: a FIFO or device named here must not hold up a request.
QList<QSslCertificate> readBundle(const QString &path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > maxBundleBytes || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcNmos).noquote()
            << "Plant CA bundle" << path << "not read: not a readable file of at most 4 MB";
        return {};
    }
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromData(file.read(maxBundleBytes), QSsl::Pem);
    if (certificates.isEmpty())
        qCWarning(lcNmos).noquote() << "Plant CA bundle" << path << "holds no PEM certificate";
    return certificates;
}

} // namespace

QSslConfiguration NodeTls::configuration()
{
    // Reading the system store and the bundles costs; it is done once per set of bundles.
    static QHash<QStringList, QSslConfiguration> built;
    const QStringList paths = bundlePaths();
    const auto known = built.constFind(paths);
    if (known != built.constEnd())
        return *known;

    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    for (const QString &path : paths)
        authorities += readBundle(path);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(authorities);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    built.insert(paths, configuration);
    return configuration;
}

QString NodeTls::verificationError(const QString &host, const QList<QSslError> &errors)
{
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons.append(error.errorString());
    reasons.removeDuplicates();
    return QStringLiteral("Certificate of %1 not accepted: %2").arg(host, reasons.join("; "));
}
