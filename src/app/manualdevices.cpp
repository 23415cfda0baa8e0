#include "app/mainwindow.h"

void MainWindow::loadManualDevices() { }

void MainWindow::saveManualDevices() { }

void MainWindow::doAddDevice() { }

void MainWindow::doRemoveDevice() { }
