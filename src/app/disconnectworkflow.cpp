#include "app/mainwindow.h"

void MainWindow::doDisconnect() { }
