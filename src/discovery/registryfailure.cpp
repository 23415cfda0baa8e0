/*
 * Sorts the outcome of a finished request into the few kinds that justify moving to another
 * registry, and words each kind.
 */
#include "discovery/registryfailure.h"

std::optional<RegistryFailure> registryFailureOf(QNetworkReply::NetworkError error, int httpStatus)
{
    if (error == QNetworkReply::TimeoutError)
        return RegistryFailure::Timeout;
    // Checked before the switch, whose default would otherwise swallow the error codes Qt sets for
    // 5xx answers.
    if (httpStatus >= 500 && httpStatus <= 599)
        return RegistryFailure::ServerError;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
        return RegistryFailure::Refused;
    // No such host, or no route to it: an announced IPv6 address often has none.
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return RegistryFailure::Unreachable;
    // Success lands here as well, so an empty result does not by itself mean that the request
    // failed.
    default:
        return std::nullopt;
    }
}

QString registryFailureText(RegistryFailure failure)
{
    switch (failure) {
    case RegistryFailure::Refused:
        return QStringLiteral("refused the connection");
    case RegistryFailure::Timeout:
        return QStringLiteral("did not answer in time");
    case RegistryFailure::ServerError:
        return QStringLiteral("answered with a server error");
    case RegistryFailure::Unreachable:
        return QStringLiteral("could not be reached");
    }
    return {};
}
