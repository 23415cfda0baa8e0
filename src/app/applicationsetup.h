#pragma once

class QApplication;
class QWidget;

// What the application sets up around its main window; the benchmark starts its windows the
// same way.
namespace ApplicationSetup {

// Names, style and style sheet: all that the window's first paint depends on.
void apply(QApplication &app);

// A settings path of the application's names that is not a regular file (a FIFO, a
// device) is not opened: the settings start from the defaults, in a place of their own for
// the process, and the reason is logged. apply() does this.
void keepSettingsReadable();

// The application icon's images (up to 1024 x 1024) are decoded in the thread pool once the
// window has been painted, and the icon is set when they are: the operator sees the window
// without waiting for them, and its thread does not wait for them at all. Windows shown before get
// it then as well; an icon already set is kept.
void setIconAfterFirstPaint(QWidget *window);

} // namespace ApplicationSetup
