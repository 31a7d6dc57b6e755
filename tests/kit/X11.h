#pragma once

// The X server spoken to straight over xcb, as the programs around captorix speak to it: a
// connection of its own, atoms by name, replies freed with their holder, and the windows a
// process shows.
#include <QByteArrayView>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace x11 {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
// A reply of the server, freed with its holder.
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The atom of `name`, made when the server has none yet; XCB_NONE when the server does not
// answer.
xcb_atom_t atom(xcb_connection_t* c, QByteArrayView name);

// A connection of its own to `display` (empty: the process's DISPLAY), closed with the object.
class Connection final {
public:
    explicit Connection(const QString& display = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ok() const { return !xcb_connection_has_error(m_connection); }
    xcb_connection_t* get() const { return m_connection; }
    // The screen the display names (its root window, its visual).
    const xcb_screen_t& screen() const { return *m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    xcb_atom_t atom(QByteArrayView name) const { return x11::atom(m_connection, name); }

private:
    xcb_connection_t* m_connection;
    const xcb_screen_t* m_screen = nullptr;
};

// The viewable top-level windows (children of the root) whose _NET_WM_PID names process `pid`,
// as an outside observer finds the windows a program shows.
std::vector<xcb_window_t> windowsOf(const Connection& x, std::int64_t pid);

} // namespace x11
