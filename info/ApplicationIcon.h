#pragma once

#include <QIcon>
#include <QPixmap>

// The application icon of the about box, 32 x 32 pixels in the 16 standard colours: a
// screen with a captured frame marked in red, and the page it goes to.
namespace application_icon {

inline constexpr int kSize = 32;

QPixmap pixmap();
QIcon icon();

} // namespace application_icon
