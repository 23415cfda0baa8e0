#include "app/updatecheck.h"

#include "widgets/appidentity.h"

#include <QSettings>
#include <QUrl>

namespace {
constexpr char lastUpdateKey[] = "LastUpdateTime";
constexpr quint64 checkIntervalDays = 7;
} // namespace

UpdateCheck::UpdateCheck(QSettings &store, const UpdateCheckEnvironment &environment)
    : store(store), environment(environment)
{
}

std::optional<UpdateCheck::Offer> UpdateCheck::run()
{
    const QByteArray appName
        = QString::fromLatin1(AppIdentity::applicationName).toLower().toLocal8Bit();
    const quint64 today = environment.today();

    if (!store.contains(QLatin1String(lastUpdateKey))) {
        store.setValue(QLatin1String(lastUpdateKey), today);
        return std::nullopt;
    }
    const quint64 lastDay = store.value(QLatin1String(lastUpdateKey)).toULongLong();
    // As a difference, so that a stored day near the top of the range cannot wrap around.
    if (today < lastDay || today - lastDay < checkIntervalDays)
        return std::nullopt;
    store.setValue(QLatin1String(lastUpdateKey), today);

    char *newestVersion = nullptr;
    char *downloadUrl = nullptr;
    void *context = nullptr;
    const int result = environment.queryAppVersion(
        appName.constData(), AppIdentity::versionMajor, AppIdentity::versionMinor,
        AppIdentity::versionBuild, &newestVersion, &downloadUrl, &context);
    if (result != 1)
        return std::nullopt;
    // The library's texts are read during the check only.
    return Offer {QString::fromUtf8(newestVersion), QString::fromUtf8(downloadUrl)};
}

void UpdateCheck::download(const Offer &offer) const
{
    // The feed comes from the network: its URL is read as written, nothing guessed.
    const QUrl url(offer.downloadUrl, QUrl::StrictMode);
    if (url.isValid()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        environment.openUrl(url);
}
