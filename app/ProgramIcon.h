#pragma once

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's own images, drawn here so that every size is sharp.
namespace program_icon {

// The program icon at the given size in pixels: a page with a camera lens over it.
QImage image(int size);
QPixmap pixmap(int size);
QIcon icon();
// The pointing hand shown over the icon in the main window.
QCursor handCursor();

} // namespace program_icon
