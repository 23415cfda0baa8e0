#pragma once

#include <QList>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

// TLS towards nodes: peers are verified against the system's certificate store plus an
// optional plant CA bundle, a PEM file named by the setting "plantCaBundle" and by the
// environment variable PATCHDECK_CA_BUNDLE (both are read when both are set).
namespace NodeTls {

inline const QString bundleSetting = QStringLiteral("plantCaBundle");
inline const char bundleVariable[] = "PATCHDECK_CA_BUNDLE";

// The configuration of every https request to a node; verification is never turned off.
QSslConfiguration configuration();

// "Certificate of <host> not accepted: <why>", the error of a failed verification.
QString verificationError(const QString &host, const QList<QSslError> &errors);

} // namespace NodeTls
