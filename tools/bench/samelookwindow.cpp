/*
 * Builds one column of widgets in the constructor: two endpoint rows, each followed by an elided
 * label, then a row of buttons, one more elided label and the banner. No signal is connected here,
 * so buttons and lists show only their built-in behaviour. The widgets made with new here get a
 * parent as they are made, so Qt frees them with the window.
 */
#include "samelookwindow.h"

#include "widgets/aboutpanel.h"
#include "widgets/appidentity.h"
#include "widgets/elidedlabel.h"
#include "widgets/lightindicator.h"
#include "widgets/productadrotator.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Only the combo box has a stretch factor, so it takes the spare width of the row.
QWidget *endpointRow(QWidget *parent, const QString &labelText)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *combo = new QComboBox(row);
    auto *edit = new QLineEdit(combo);
    edit->setPalette(combo->palette());
    // Setting a line edit is what makes the combo box editable; the combo box owns it from here
    // on.
    combo->setLineEdit(edit);
    combo->setMinimumWidth(660);
    edit->setPlaceholderText(QStringLiteral("e.g. 10.0.0.2"));
    layout->addWidget(new QLabel(labelText, row), 0);
    layout->addWidget(combo, 1);
    layout->addWidget(new LightIndicator(row), 0);
    layout->addWidget(new QPushButton(QStringLiteral("Show SDP\u2026"), row), 0);
    return row;
}

} // namespace

// The main window's construction with everything but its widgets left out; kept in step
// with src/app/mainwindow.cpp by hand.
SameLookWindow::SameLookWindow(QWidget *parent) : QMainWindow(parent)
{
    createAboutPanel(this)->show();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(endpointRow(central, QStringLiteral("Transmitter IP")));
    layout->addWidget(new ElidedLabel(central));
    layout->addWidget(endpointRow(central, QStringLiteral("Receiver IP")));
    layout->addWidget(new ElidedLabel(central));

    auto *buttonRow = new QWidget(central);
    auto *buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    const auto button = [buttonRow, buttons](const QString &text) {
        buttons->addWidget(new QPushButton(text, buttonRow));
    };
    button(QStringLiteral("Add Device"));
    button(QStringLiteral("Remove Device"));
    // This stretch and the one below have the same factor and share the spare width, which sets
    // the buttons in three groups.
    buttons->addStretch(1);
    button(QStringLiteral("Connect (Tx->Rx)"));
    button(QStringLiteral("Disconnect Rx"));
    buttons->addStretch(1);
    button(QStringLiteral("Registry\u2026"));
    button(QStringLiteral("Plant\u2026"));
    button(QStringLiteral("Browse"));
    button(QStringLiteral("About"));
    layout->addSpacing(8);
    layout->addWidget(buttonRow);
    layout->addWidget(new ElidedLabel(central));
    // Takes the spare height, so the banner stays at the bottom edge.
    layout->addStretch(1);
    layout->addWidget(new ProductAdRotator(central));

    setCentralWidget(central);
    // Passing both texts to one arg() call fills the places in a single pass, so a "%2" inside the
    // first text would not be replaced.
    setWindowTitle(QStringLiteral("%1 - %2").arg(QLatin1String(AppIdentity::applicationName),
                                                 QLatin1String(AppIdentity::vendorWebHost)));
}
