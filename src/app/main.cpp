#include "app/mainwindow.h"
#include "widgets/appidentity.h"
#ifndef Q_OS_WIN
#include "platform/quitonsignal.h"
#endif

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QStyleFactory>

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

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(AppIdentity::organisationName));
    QApplication::setOrganizationDomain(QString::fromLatin1(AppIdentity::vendorWebHost));
    QApplication::setApplicationName(QString::fromLatin1(AppIdentity::applicationName));
    QApplication::setWindowIcon(applicationIcon());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installStyleSheet(app);

    MainWindow window;
    window.show();
#ifndef Q_OS_WIN
    // Ctrl+C in a terminal or the session ending (SIGTERM) quits as closing the window does.
    // Armed only now: start-up may process events, and a quit before exec() would be lost.
    QuitOnSignal quitOnSignal;
#endif
    return app.exec();
}
