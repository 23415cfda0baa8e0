#pragma once

#include <QImage>

// The application icon at size x size pixels: a dark-blue rounded square with white line
// glyphs of a video camera, a chain link and a monitor above the product name.
QImage paintIcon(int size);
