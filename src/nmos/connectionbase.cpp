#include "nmos/connectionbase.h"

#include "nmos/nmosapi.h"
#include "nmos/nmosclient.h"

QUrl ConnectionBase::of(const QString &connectionApi, const QString &nodeAddress,
                        QString *errorText)
{
    const QString text = connectionApi.isEmpty()
        ? NmosApi::origin(nodeAddress) + QLatin1String("/x-nmos/connection/v1.1/")
        : connectionApi;
    QUrl base(NmosClient::normalizeUrl(text), QUrl::TolerantMode);
    const QString scheme = base.scheme();
    // Anything else (file, data, ...) would make the tool act on local content.
    if (!base.isValid() || base.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        if (errorText)
            *errorText
                = QStringLiteral("The device's Connection API \"%1\" is not an http or https URL")
                      .arg(connectionApi);
        return {};
    }
    // Paths go after the base's path; a query or fragment has no place in a base.
    base.setQuery(QString());
    base.setFragment(QString());
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

QUrl ConnectionBase::endpointUrl(const QUrl &base, QLatin1String endpoints, const QString &id,
                                 QLatin1String resource)
{
    return QUrl(base.toString() + QLatin1String("single/") + endpoints + QLatin1Char('/')
                    + QString::fromLatin1(QUrl::toPercentEncoding(id)) + QLatin1Char('/')
                    + resource,
                QUrl::TolerantMode);
}
