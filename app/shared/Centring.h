#pragma once

#include <QPoint>
#include <QSize>

#include <cmath>

// Where a window of the given size stands centred on a screen: each difference is taken
// in twips as a whole number and halved, the half twip passed on; a screen smaller than
// the window gives a negative position, used as it is.
inline QPoint centredPosition(QSize screenPixels, QSize windowPixels) {
    constexpr double kTwipsPerPixel = 15.0;
    auto centre = [&](int screen, int window) {
        const double differenceTwips = std::round((screen - window) * kTwipsPerPixel);
        return static_cast<int>(std::lround(differenceTwips / 2 / kTwipsPerPixel));
    };
    return {centre(screenPixels.width(), windowPixels.width()),
            centre(screenPixels.height(), windowPixels.height())};
}
