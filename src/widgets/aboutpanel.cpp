/*
 * Assembles the About window from an icon and three text labels, filled from the AppIdentity
 * constants and an image resource. The labels are children of the panel and are deleted with it.
 */
#include "aboutpanel.h"

#include "appidentity.h"
#include "pngresource.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

QFrame *createAboutPanel(QWidget *parent)
{
    // The flags make the panel a window of its own even though it has a parent.
    auto *panel = new QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint);
    panel->setFixedSize(300, 300);

    auto *icon = new QLabel(panel);
    // Object names let the parts be found by findChild() or a style sheet, so renaming one can
    // break such a lookup.
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(pngResource(QStringLiteral(":/img/Patchdeck_Icon_128x128.png")));

    auto *name = new QLabel(QString::fromLatin1(AppIdentity::applicationName), panel);
    name->setObjectName(QStringLiteral("aboutName"));

    // Shows "v8.0.180" for the numbers 8, 0 and 180.
    auto *version = new QLabel(QStringLiteral("v%1.%2.%3")
                                   .arg(AppIdentity::versionMajor)
                                   .arg(AppIdentity::versionMinor)
                                   .arg(AppIdentity::versionBuild),
                               panel);
    version->setObjectName(QStringLiteral("aboutVersion"));

    auto *webHost = new QLabel(QString::fromLatin1(AppIdentity::vendorWebHost), panel);
    webHost->setObjectName(QStringLiteral("aboutWebHost"));
    // Plain text keeps QLabel from guessing whether the string is rich text.
    webHost->setTextFormat(Qt::PlainText);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(icon);
    layout->addStretch(0);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(webHost);
    // The column keeps its natural width, centred; the text lines sit at the bottom edge.
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    return panel;
}
