#pragma once

#include "core/Twips.h"

#include <QPoint>
#include <QSize>

#include <cmath>

// Where a window stands centred on the screen. The two windows that centre themselves do
// it by two different formulas, and both are kept as they are, since each gives the
// position users of that window have always seen: the main window keeps the half twip
// that halving an odd difference leaves, the about box drops it.
namespace centring {

// The main window, in pixels: each difference is taken in twips as a whole number and
// halved, the half twip passed on to the rounding into pixels; a screen smaller than the
// window gives a negative position, used as it is.
inline QPoint mainWindowAt(QSize screenPixels, QSize windowPixels) {
    auto centre = [](int screen, int window) {
        const double differenceTwips = std::round(twips::fromPixels(screen - window));
        return twips::toPixels(differenceTwips / 2);
    };
    return {centre(screenPixels.width(), windowPixels.width()),
            centre(screenPixels.height(), windowPixels.height())};
}

// The about box, all in twips: (screen - box) \ 2 on each axis, the division dropping its
// remainder.
inline QPoint aboutBoxAt(QSize screenTwips, QSize boxTwips) {
    return {(screenTwips.width() - boxTwips.width()) / 2,
            (screenTwips.height() - boxTwips.height()) / 2};
}

} // namespace centring
