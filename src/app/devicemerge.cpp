#include "app/mainwindow.h"

void MainWindow::onMdnsDeviceFound(QString serviceName, QUrl url, QJsonDocument selfDoc)
{
    Q_UNUSED(serviceName)
    Q_UNUSED(url)
    Q_UNUSED(selfDoc)
}

void MainWindow::probeManualDevice(const ManualDevice &device)
{
    Q_UNUSED(device)
}
