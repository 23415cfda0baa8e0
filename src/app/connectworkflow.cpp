#include "app/mainwindow.h"

void MainWindow::doConnect() { }
