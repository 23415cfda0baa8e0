#include "nmos/connectionbase.h"

#include "nmos/nmosapi.h"

QUrl ConnectionBase::of(const QString &connectionApi, const QString &nodeAddress,
                        QString *errorText)
{
    // The href comes from the network and is read as written, nothing guessed.
    QUrl base = connectionApi.isEmpty()
        ? NmosApi::urlAt(nodeAddress, QStringLiteral("/x-nmos/connection/v1.1/"))
        : QUrl(connectionApi, QUrl::StrictMode);
    const QString scheme = base.scheme();
    // Anything else (file, data, ...) would make the tool act on local content.
    if (!base.isValid() || base.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        if (errorText)
            *errorText
                = QStringLiteral("The device's Connection API \"%1\" is not an http or https URL")
                      .arg(connectionApi.isEmpty() ? nodeAddress : connectionApi);
        return {};
    }
    // Paths go after the base's path; a query or fragment has no place in a base.
    base.setQuery(QString());
    base.setFragment(QString());
    const QString path = base.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/')))
        base.setPath(path + QLatin1Char('/'), QUrl::StrictMode);
    return base;
}

QUrl ConnectionBase::endpointUrl(const QUrl &base, QLatin1String endpoints, const QString &id,
                                 QLatin1String resource)
{
    QUrl url = base;
    url.setPath(base.path(QUrl::FullyEncoded) + QLatin1String("single/") + endpoints
                    + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id))
                    + QLatin1Char('/') + resource,
                QUrl::StrictMode);
    return url;
}

QUrl ConnectionBase::bulkReceiversUrl(const QUrl &base)
{
    QUrl url = base;
    url.setPath(base.path(QUrl::FullyEncoded) + QLatin1String("bulk/receivers"), QUrl::StrictMode);
    return url;
}
