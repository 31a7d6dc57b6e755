#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's own images, drawn here so that every size is sharp.
namespace program_icon {

// The program icon at the given size in pixels, drawn from its SVG (app/desktop/captorix.svg,
// built into the program): a page with a camera lens over it.
QImage image(int size);
// The icon `size` logical pixels wide on a screen of this scale: drawn at the screen's own
// pixels, never a smaller picture enlarged.
QPixmap pixmap(int size, qreal ratio = 1.0);
// The window icon, at the sizes desktops ask for.
QIcon icon();
// The pointing hand shown over the icon in the main window.
QCursor handCursor();

} // namespace program_icon
