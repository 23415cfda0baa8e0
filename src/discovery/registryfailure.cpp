#include "discovery/registryfailure.h"

std::optional<RegistryFailure> registryFailureOf(QNetworkReply::NetworkError error, int httpStatus)
{
    if (error == QNetworkReply::TimeoutError)
        return RegistryFailure::Timeout;
    if (httpStatus >= 500 && httpStatus <= 599)
        return RegistryFailure::ServerError;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
        return RegistryFailure::Refused;
    default:
        return std::nullopt;
    }
}

QString registryFailureText(RegistryFailure failure)
{
    switch (failure) {
    case RegistryFailure::Refused:
        return QStringLiteral("connection refused");
    case RegistryFailure::Timeout:
        return QStringLiteral("no answer in time");
    case RegistryFailure::ServerError:
        return QStringLiteral("server error");
    }
    return {};
}
