#include "app/applicationsetup.h"

#include "widgets/appidentity.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

namespace {

QIcon applicationIcon()
{
    QIcon icon;
    for (const int size : {128, 256, 512, 1024}) {
        icon.addFile(QStringLiteral(":/img/Patchdeck_Icon_%1x%1.png").arg(size), QSize(size, size),
                     QIcon::Normal, QIcon::Off);
    }
    return icon;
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
                if (QApplication::windowIcon().isNull())
                    QApplication::setWindowIcon(applicationIcon());
            });
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ApplicationSetup {

void apply(QApplication &app)
{
    QApplication::setOrganizationName(QString::fromLatin1(AppIdentity::organisationName));
    QApplication::setOrganizationDomain(QString::fromLatin1(AppIdentity::vendorWebHost));
    QApplication::setApplicationName(QString::fromLatin1(AppIdentity::applicationName));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installStyleSheet(app);
}

void setIconAfterFirstPaint(QWidget *window)
{
    new IconAfterFirstPaint(window);
}

} // namespace ApplicationSetup
