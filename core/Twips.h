#pragma once

#include <QRect>

#include <cmath>

// Window designs are in twips: 1440 to the inch, 15 to a logical pixel at 96 dpi. Qt's
// logical pixels follow the screen's scale, so the design scales with it.
namespace twips {

inline constexpr double kPerPixel = 15.0;

inline int toPixels(double twips) {
    return static_cast<int>(std::lround(twips / kPerPixel));
}
inline double fromPixels(int pixels) {
    return pixels * kPerPixel;
}

inline QRect rect(int left, int top, int width, int height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace twips
