#include "app/mainwindow.h"

void MainWindow::showTxSdp() { }

void MainWindow::showRxSdp() { }
