#pragma once

#include "host/WindowFrames.h"

#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace host {

// The frames of the window manager of the X11 display, as it tells them in a window's
// _NET_FRAME_EXTENTS. A window not shown yet is asked about with _NET_REQUEST_FRAME_EXTENTS,
// which a window manager that offers it answers before the window is mapped, so that the
// window is placed by its frame at once; the answer is waited for on a connection of our
// own, for a short while at most. Without a window manager, or with one that does not
// answer, there is no frame to tell.
class X11WindowFrames final : public WindowFrames {
public:
    // Opens the connection; nothing when the display cannot be reached.
    static std::unique_ptr<X11WindowFrames> connect();
    ~X11WindowFrames() override;
    X11WindowFrames(const X11WindowFrames&) = delete;
    X11WindowFrames& operator=(const X11WindowFrames&) = delete;

    std::optional<QMarginsF> frameOf(QWindow& window) override;

private:
    explicit X11WindowFrames(xcb_connection_t* connection);

    bool windowManagerRuns();
    bool windowManagerAnswersRequests();
    std::optional<QMarginsF> extentsOf(std::uint32_t window, double pixelRatio);
    void waitForExtents(std::uint32_t window);

    xcb_connection_t* m_connection;
    std::uint32_t m_root = 0;
    std::uint32_t m_supportingCheck = 0;
    std::uint32_t m_supported = 0;
    std::uint32_t m_frameExtents = 0;
    std::uint32_t m_requestFrameExtents = 0;
};

} // namespace host
