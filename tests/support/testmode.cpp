#include <QCoreApplication>
#include <QStandardPaths>

// Every test program links this file: settings and other standard locations go to the
// test area instead of the user's own store.
static void enableStandardPathsTestMode()
{
    QStandardPaths::setTestModeEnabled(true);
}
Q_COREAPP_STARTUP_FUNCTION(enableStandardPathsTestMode)
