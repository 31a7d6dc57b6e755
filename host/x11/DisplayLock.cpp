#include "host/x11/DisplayLock.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace host {
namespace {

// How long a run waits for an owner that may be one that has just ended: the server takes
// the selection back once it has seen the connection go, a moment after the process.
constexpr auto kGrace = std::chrono::milliseconds(500);
constexpr auto kLookEvery = std::chrono::milliseconds(20);

struct Free {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

} // namespace

std::unique_ptr<DisplayLock> DisplayLock::take(const QByteArray& name, Outcome& outcome) {
    outcome = Outcome::Unavailable;
    std::unique_ptr<DisplayLock> lock(new DisplayLock);
    lock->m_connection = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = lock->m_connection;
    if (xcb_connection_has_error(c))
        return nullptr;
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!atom || !screen)
        return nullptr;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    const auto deadline = std::chrono::steady_clock::now() + kGrace;
    for (;;) {
        xcb_grab_server(c);
        Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
        const bool free = owner && owner->owner == XCB_NONE;
        if (free)
            xcb_set_selection_owner(c, window, atom->atom, XCB_CURRENT_TIME);
        xcb_ungrab_server(c);
        Reply<xcb_get_selection_owner_reply_t> now(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
        if (!owner || !now)
            return nullptr;
        if (free && now->owner == window) {
            outcome = Outcome::Taken;
            return lock;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            outcome = Outcome::HeldElsewhere;
            return nullptr;
        }
        std::this_thread::sleep_for(kLookEvery);
    }
}

DisplayLock::~DisplayLock() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

} // namespace host
