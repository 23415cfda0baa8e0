#include "app/mainwindow.h"

#include "app/updatecheckenvironment.h"
#include "widgets/appidentity.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace {
constexpr char lastUpdateKey[] = "LastUpdateTime";
constexpr quint64 checkIntervalDays = 7;
} // namespace

void MainWindow::checkForUpdates()
{
    const UpdateCheckEnvironment &environment = UpdateCheckEnvironment::current();
    QSettings store(QString::fromLatin1(AppIdentity::organisationName),
                    QString::fromLatin1(AppIdentity::applicationName));
    const QByteArray appName
        = QString::fromLatin1(AppIdentity::applicationName).toLower().toLocal8Bit();
    const quint64 today = environment.today();

    // The first run only starts the clock.
    if (!store.contains(QLatin1String(lastUpdateKey))) {
        store.setValue(QLatin1String(lastUpdateKey), today);
        return;
    }
    const quint64 lastDay = store.value(QLatin1String(lastUpdateKey)).toULongLong();
    // As a difference, so that a stored day near the top of the range cannot wrap around.
    if (today < lastDay || today - lastDay < checkIntervalDays)
        return;
    // Counted before asking, so a failed or empty answer also waits a week.
    store.setValue(QLatin1String(lastUpdateKey), today);

    char *newestVersion = nullptr;
    char *downloadUrl = nullptr;
    void *context = nullptr;
    const int result = environment.queryAppVersion(
        appName.constData(), AppIdentity::versionMajor, AppIdentity::versionMinor,
        AppIdentity::versionBuild, &newestVersion, &downloadUrl, &context);
    if (result != 1)
        return;

    auto *box = new QMessageBox(this);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(QString::fromLatin1(AppIdentity::applicationName));
    box->setText(tr("A new version is available.\nVersion: %1 \nWould you like to download now?")
                     .arg(QString::fromUtf8(newestVersion)));
    QPushButton *download = box->addButton(tr("Download"), QMessageBox::AcceptRole);
    box->addButton(tr("Later"), QMessageBox::RejectRole);
    box->exec();
    if (box->clickedButton() != download)
        return;

    // The address comes from outside; only a web page may be handed to the desktop, never
    // a local file or a program's own scheme.
    const QUrl url(QString::fromUtf8(downloadUrl), QUrl::TolerantMode);
    if (url.isValid()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        environment.openUrl(url);
}
