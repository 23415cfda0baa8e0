#pragma once

class QFrame;
class QWidget;

// Builds the About panel: a 300 x 300 frameless splash window, owned by parent, with the
// application icon, name, version and the vendor's web host. It is returned hidden; the
// caller decides when to show and hide it.
QFrame *createAboutPanel(QWidget *parent);
