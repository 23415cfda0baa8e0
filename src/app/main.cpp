#include "app/applicationsetup.h"
#include "app/mainwindow.h"
#ifndef Q_OS_WIN
#include "platform/quitonsignal.h"
#endif

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplicationSetup::apply(app);

    MainWindow window;
    ApplicationSetup::setIconAfterFirstPaint(&window);
    window.show();
#ifndef Q_OS_WIN
    // Ctrl+C in a terminal or the session ending (SIGTERM) quits as closing the window does.
    // Armed only now: start-up may process events, and a quit before exec() would be lost.
    QuitOnSignal quitOnSignal;
#endif
    return app.exec();
}
