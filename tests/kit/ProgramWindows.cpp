#include "tests/kit/ProgramWindows.h"

#include "tests/kit/X11.h"

#include <QDeadlineTimer>
#include <QThread>

#include <optional>

namespace {

using x11::Reply;

Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1024), nullptr));
}

std::optional<xcb_keycode_t> keycodeOf(xcb_connection_t* c, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr));
    if (!map)
        return std::nullopt;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int code = 0; code < count; ++code)
        if (syms[code * map->keysyms_per_keycode] == keysym)
            return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    return std::nullopt;
}

} // namespace

QStringList shownWindowTitles(std::int64_t pid, const QString& display) {
    QStringList titles;
    const x11::Connection x(display);
    if (!x.ok())
        return titles;
    xcb_connection_t* c = x.get();
    const xcb_atom_t wmName = x.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    for (const xcb_window_t window : x11::windowsOf(x, pid)) {
        auto name = property(c, window, wmName, utf8);
        if (!name || xcb_get_property_value_length(name.get()) == 0)
            name = property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        titles << (name ? QString::fromUtf8(
                              static_cast<const char*>(xcb_get_property_value(name.get())),
                              xcb_get_property_value_length(name.get()))
                        : QString());
    }
    return titles;
}

bool pressKeys(std::int64_t pid, const QList<std::uint32_t>& keysyms) {
    const x11::Connection x;
    if (!x.ok())
        return false;
    xcb_connection_t* c = x.get();
    const std::vector<xcb_window_t> windows = x11::windowsOf(x, pid);
    if (windows.empty())
        return false;
    const xcb_window_t window = windows.front();
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(c);
    // The program takes the focus in before the first key.
    QThread::msleep(200);
    for (const std::uint32_t keysym : keysyms) {
        const auto keycode = keycodeOf(c, keysym);
        if (!keycode)
            return false;
        for (const uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = *keycode;
            key.time = XCB_CURRENT_TIME;
            key.root = x.root();
            key.event = window;
            key.child = XCB_NONE;
            key.same_screen = 1;
            xcb_send_event(c, 1, window, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&key));
        }
        xcb_flush(c);
        QThread::msleep(50);
    }
    // A round trip: every key has reached the server.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

bool chooseSaveToAFile(std::int64_t pid) {
    QThread::msleep(1500); // past the start-up and the window's first paints
    QDeadlineTimer deadline(15000);
    while (!pressKeys(pid, {0xff09, 0xff54})) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    QThread::msleep(300);
    return true;
}
