#pragma once

#include <QMarginsF>

#include <optional>

class QWindow;

namespace host {

// The frame a window manager puts round the program's windows: its title bar and borders,
// which a window centred on the screen is centred with.
class WindowFrames {
public:
    virtual ~WindowFrames() = default;

    // The frame round this window, in its logical pixels (left, top, right, bottom), as the
    // window manager has put it or, for a window not shown yet, will put it once it is shown;
    // nothing where no window manager frames the window or it does not say how. The native
    // window is created if it was not.
    virtual std::optional<QMarginsF> frameOf(QWindow& window) = 0;
};

// Where no window manager can be asked (a display that is not X11): windows without frames.
class NoWindowFrames final : public WindowFrames {
public:
    std::optional<QMarginsF> frameOf(QWindow&) override { return std::nullopt; }
};

} // namespace host
