/*
 * Checks which outcomes of an HTTP request count as a failure of the registry, and of which kind.
 * Each row gives a network error and an HTTP status, and registryFailureOf() returns either a kind
 * or nothing. A status of 0 goes with the rows in which no HTTP answer arrived.
 */
#include "discovery/registryfailure.h"

#include <QtTest>

class tst_RegistryFailure : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
};

void tst_RegistryFailure::kinds_data()
{
    // The enums travel as plain integers, which leaves room for -1 as "no failure".
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("failure"); // -1: not a registry failure

    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0
                             << int(RegistryFailure::Refused);
    QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << 0
                            << int(RegistryFailure::Refused);
    QTest::newRow("no_such_host") << int(QNetworkReply::HostNotFoundError) << 0
                                  << int(RegistryFailure::Unreachable);
    QTest::newRow("no_route") << int(QNetworkReply::UnknownNetworkError) << 0
                              << int(RegistryFailure::Unreachable);
    QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << 0
                             << int(RegistryFailure::Timeout);
    // QNetworkReply also reports this error after abort(), so a request the program stopped itself
    // is not held against the registry.
    QTest::newRow("not_canceled") << int(QNetworkReply::OperationCanceledError) << 0 << -1;
    QTest::newRow("status_500") << int(QNetworkReply::InternalServerError) << 500
                                << int(RegistryFailure::ServerError);
    QTest::newRow("status_503") << int(QNetworkReply::ServiceUnavailableError) << 503
                                << int(RegistryFailure::ServerError);
    // A 404 comes from a server that is up and answering, so unlike 500 and 503 it is no registry
    // failure.
    QTest::newRow("not_status_404") << int(QNetworkReply::ContentNotFoundError) << 404 << -1;
    QTest::newRow("not_ok") << int(QNetworkReply::NoError) << 200 << -1;
}

void tst_RegistryFailure::kinds()
{
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(int, failure);
    const auto kind = registryFailureOf(QNetworkReply::NetworkError(error), status);
    QCOMPARE(kind ? int(*kind) : -1, failure);
}

QTEST_GUILESS_MAIN(tst_RegistryFailure)
#include "tst_registryfailure.moc"
