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
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<int>("failure"); // -1: not a registry failure

    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0 << false
                             << int(RegistryFailure::Refused);
    QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << 0 << false
                            << int(RegistryFailure::Refused);
    QTest::newRow("timeout_aborted")
        << int(QNetworkReply::OperationCanceledError) << 0 << true << int(RegistryFailure::Timeout);
    QTest::newRow("status_500") << int(QNetworkReply::InternalServerError) << 500 << false
                                << int(RegistryFailure::ServerError);
    QTest::newRow("status_503") << int(QNetworkReply::ServiceUnavailableError) << 503 << false
                                << int(RegistryFailure::ServerError);
    QTest::newRow("not_status_404")
        << int(QNetworkReply::ContentNotFoundError) << 404 << false << -1;
    QTest::newRow("not_ok") << int(QNetworkReply::NoError) << 200 << false << -1;
}

void tst_RegistryFailure::kinds()
{
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(bool, timedOut);
    QFETCH(int, failure);
    const auto kind = registryFailureOf(QNetworkReply::NetworkError(error), status, timedOut);
    QCOMPARE(kind ? int(*kind) : -1, failure);
}

QTEST_GUILESS_MAIN(tst_RegistryFailure)
#include "tst_registryfailure.moc"
