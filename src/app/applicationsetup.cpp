#include "app/applicationsetup.h"

#include "widgets/appidentity.h"
#include "widgets/pngresource.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

Q_LOGGING_CATEGORY(lcSetup, "patchdeck.setup")

namespace {

// Decoding them took the window's thread some 60 ms; in the thread pool it takes none of it.
QList<QImage> applicationIconImages()
{
    QList<QImage> images;
    for (const int size : {128, 256, 512, 1024})
        images.append(pngResourceImage(QStringLiteral(":/img/Patchdeck_Icon_%1x%1.png").arg(size)));
    return images;
}

void setApplicationIcon(const QList<QImage> &images)
{
    if (!QApplication::windowIcon().isNull())
        return;
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    QApplication::setWindowIcon(icon);
}

// The sheet is optional: without it the application runs in the plain style.
void installStyleSheet(QApplication &app)
{
    QFile sheet(QStringLiteral(":/src/styles/DarkBlue.qss"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

class IconAfterFirstPaint : public QObject
{
public:
    explicit IconAfterFirstPaint(QWidget *window) : QObject(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After this paint has reached the screen.
            QTimer::singleShot(0, qApp, [] {
                auto *decoding = new QFutureWatcher<QList<QImage>>(qApp);
                QObject::connect(decoding, &QFutureWatcherBase::finished, qApp, [decoding] {
                    setApplicationIcon(decoding->result());
                    decoding->deleteLater();
                });
                decoding->setFuture(QtConcurrent::run(&applicationIconImages));
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

#ifndef Q_OS_WIN
// The files QSettings reads for the application's names in its user scope: the
// application's own, then the organisation's.
QStringList userSettingsFiles()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1Char('/');
    const QString organisation = QApplication::organizationName();
    return {folder + organisation + QLatin1Char('/') + QApplication::applicationName()
                + QStringLiteral(".conf"),
            folder + organisation + QStringLiteral(".conf")};
}
#endif

} // namespace

namespace ApplicationSetup {

void keepSettingsReadable()
{
#ifndef Q_OS_WIN
    // Opening a FIFO or a device for reading blocks until a writer comes: the window would
    // never start.
    for (const QString &path : userSettingsFiles()) {
        const QFileInfo info(path);
        if (!info.exists() || info.isFile())
            continue;
        static QTemporaryDir defaults;
        qCWarning(lcSetup).noquote()
            << "Settings" << path << "not read: not a regular file; starting with the defaults";
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, defaults.path());
        return;
    }
#endif
}

void apply(QApplication &app)
{
    QApplication::setOrganizationName(QString::fromLatin1(AppIdentity::organisationName));
    QApplication::setOrganizationDomain(QString::fromLatin1(AppIdentity::vendorWebHost));
    QApplication::setApplicationName(QString::fromLatin1(AppIdentity::applicationName));
    keepSettingsReadable();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installStyleSheet(app);
}

void setIconAfterFirstPaint(QWidget *window)
{
    new IconAfterFirstPaint(window);
}

} // namespace ApplicationSetup
