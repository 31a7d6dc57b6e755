#pragma once

#include "tests/kit/X11.h"

#include <chrono>
#include <memory>
#include <optional>

namespace bench {

// Watches the owner of the CLIPBOARD selection as an outside program would, over an xcb
// connection of its own with XFixes selection events: the moment a copy happens is the
// moment the server tells that the selection changed hands.
class SelectionWatch final {
public:
    using Clock = std::chrono::steady_clock;

    // nullptr when the display or XFixes is not there.
    static std::unique_ptr<SelectionWatch> connect();
    SelectionWatch(const SelectionWatch&) = delete;
    SelectionWatch& operator=(const SelectionWatch&) = delete;

    // Whether anybody owns the selection now (one round trip).
    bool owned();
    // Waits for the next event that gives the selection to an owner, and says when it came;
    // events from before the call that are still queued count. nullopt on timeout.
    std::optional<Clock::time_point> waitTaken(std::chrono::milliseconds timeout);
    // Waits for the next event that leaves the selection with no owner (emptied, its owner's
    // window or connection gone), and says when it came; queued events count.
    std::optional<Clock::time_point> waitEmptied(std::chrono::milliseconds timeout);
    // Waits until somebody owns the selection, or nobody does.
    bool waitOwned(std::chrono::milliseconds timeout) { return waitState(true, timeout); }
    bool waitEmpty(std::chrono::milliseconds timeout) { return waitState(false, timeout); }
    // Drops the events received so far.
    void forget();

private:
    SelectionWatch() = default;
    bool waitState(bool wanted, std::chrono::milliseconds timeout);
    std::optional<Clock::time_point> waitOwnerEvent(bool taken, std::chrono::milliseconds timeout);

    x11::Connection m_x;
    xcb_connection_t* m_connection = nullptr;
    unsigned m_clipboard = 0;
    unsigned m_window = 0;
    unsigned char m_firstEvent = 0;
};

} // namespace bench
