// The least a Qt Widgets program does to show a main window: the yardstick of the
// application's start-up.
#include "firstpaint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    new FirstPaint(&window);
    window.show();
    return app.exec();
}
