#include "app/mainwindow.h"

void MainWindow::checkForUpdates() { }
