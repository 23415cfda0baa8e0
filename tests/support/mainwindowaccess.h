#pragma once

#include "app/devicelists.h"
#include "app/mainwindow.h"
#include "app/manualdevicestore.h"
#include "app/nodemerge.h"
#include "nmos/nmosclient.h"

#include <QComboBox>
#include <QMetaObject>
#include <QTimer>
#include <QtTest>

// The tests' way into the main window's private members.
struct MainWindowAccess
{
    explicit MainWindowAccess(MainWindow &window) : w(window) { }

    QComboBox *txCombo() const { return w.txCombo; }
    QComboBox *rxCombo() const { return w.rxCombo; }
    LightIndicator *txLight() const { return w.txLight; }
    LightIndicator *rxLight() const { return w.rxLight; }
    QPushButton *txSdpButton() const { return w.txSdpButton; }
    QPushButton *rxSdpButton() const { return w.rxSdpButton; }
    QPushButton *connectButton() const { return w.connectButton; }
    QPushButton *disconnectButton() const { return w.disconnectButton; }
    QPushButton *aboutButton() const { return w.aboutButton; }
    QPushButton *browseButton() const { return w.browseButton; }
    QPushButton *addDeviceButton() const { return w.addDeviceButton; }
    QPushButton *removeDeviceButton() const { return w.removeDeviceButton; }
    QSettings *settings() const { return w.settings; }
    NmosClient *nmosClient() const { return w.nmosClient; }
    ManualDeviceStore *manualDeviceStore() const { return w.manualDevices; }
    const QList<ManualDevice> &manualDevices() const { return w.manualDevices->devices(); }
    DeviceLists *deviceLists() const { return w.deviceLists; }
    NodeMerge *nodeMerge() const { return w.nodeMerge; }
    BrowserWindow *browserWindow() const { return w.browserWindow; }
    QFrame *aboutPanel() const { return w.aboutPanel; }
    ProductAdRotator *adRotator() const { return w.adRotator; }

    QString currentNodeAddress(QComboBox *combo) const { return w.currentNodeAddress(combo); }
    QString currentResourceId(QComboBox *combo) const { return w.currentResourceId(combo); }
    void openBrowserWindow() const { w.openBrowserWindow(); }
    void probeManualDevice(const ManualDevice &device) const { w.probeManualDevice(device); }
    void doAddDevice() const { w.doAddDevice(); }
    void doRemoveDevice() const { w.doRemoveDevice(); }
    void checkForUpdates() const { w.checkForUpdates(); }
    QTimer *aboutHideTimer() const { return w.aboutHideTimer; }

    void expireAboutHideTimer() const { expire(w.aboutHideTimer); }
    void expireManualDeviceProbeTimer() const
    {
        expire(w.findChild<QTimer *>(QStringLiteral("manualDeviceProbeTimer")));
    }
    // The box texts have been still long enough: the checks they wait for run now.
    void settleChecks() const
    {
        for (const char *name : {"txCheckTimer", "rxCheckTimer"}) {
            QTimer *timer = w.findChild<QTimer *>(QLatin1String(name));
            if (timer->isActive())
                expire(timer);
        }
    }
    // Every merge asked for has reached the lists.
    void settleMerges() const
    {
        if (!QTest::qWaitFor([this] { return w.nodeMerge->isIdle(); },
                             3 * NmosClient::transferTimeoutMs))
            qFatal("the merges did not end");
    }
    void mdnsDeviceFound(const QString &serviceName, const QUrl &url) const
    {
        w.onMdnsDeviceFound(serviceName, url, QJsonDocument());
    }

    MainWindow &w;

private:
    // A single-shot timer running out: it stops, then times out.
    static void expire(QTimer *timer)
    {
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
};
