#pragma once

#include "core/Twips.h"

#include <QMarginsF>
#include <QPoint>
#include <QSize>

#include <cmath>
#include <optional>

// Where a window stands centred on the screen. The two windows that centre themselves do
// it by two different formulas, and both are kept as they are, since each gives the
// position users of that window have always seen: the main window keeps the half twip
// that halving an odd difference leaves, the about box drops it. Both centre the window as
// it stands on the screen, with the frame a window manager puts round it, and give the
// place of the frame's top left corner.
namespace centring {

// The size a window takes on the screen, in whole pixels: its own and, where a window
// manager frames it, its frame's.
inline QSize framedSize(QSize window, const std::optional<QMarginsF>& frame) {
    if (!frame)
        return window;
    return {window.width() + static_cast<int>(std::lround(frame->left() + frame->right())),
            window.height() + static_cast<int>(std::lround(frame->top() + frame->bottom()))};
}

// Where the window itself stands when its frame's top left corner is at `frameAt`.
inline QPoint clientAt(QPoint frameAt, const std::optional<QMarginsF>& frame) {
    if (!frame)
        return frameAt;
    return frameAt + QPoint(static_cast<int>(std::lround(frame->left())),
                            static_cast<int>(std::lround(frame->top())));
}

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
