#include "bench/support/SelectionOwner.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

} // namespace

std::unique_ptr<SelectionOwner> SelectionOwner::connect() {
    std::unique_ptr<SelectionOwner> owner(new SelectionOwner);
    int screenNumber = 0;
    owner->m_connection = xcb_connect(nullptr, &screenNumber);
    xcb_connection_t* c = owner->m_connection;
    if (xcb_connection_has_error(c))
        return nullptr;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i)
        xcb_screen_next(&screen);
    owner->m_root = screen.data->root;
    owner->m_window = owner->newWindow();
    owner->m_clipboard = intern(c, "CLIPBOARD");
    owner->m_targets = intern(c, "TARGETS");
    owner->m_utf8 = intern(c, "UTF8_STRING");
    owner->m_textPlain = intern(c, "text/plain");
    owner->m_thread = std::thread([o = owner.get()] { o->serve(); });
    return owner;
}

SelectionOwner::~SelectionOwner() {
    if (m_thread.joinable()) {
        m_stop = true;
        // Wake the serving thread with an event to ourselves.
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = m_window;
        wake.type = XCB_ATOM_WM_NAME;
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&wake));
        xcb_flush(m_connection);
        m_thread.join();
    }
    xcb_disconnect(m_connection);
}

unsigned SelectionOwner::newWindow() {
    const xcb_window_t window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    return window;
}

bool SelectionOwner::copy(const QByteArray& text, bool newOwner) {
    const xcb_window_t window = newOwner ? newWindow() : m_window.load();
    {
        std::lock_guard lock(m_mutex);
        m_texts[window] = text;
    }
    m_window = window;
    m_owning = true;
    xcb_set_selection_owner(m_connection, window, m_clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
    const bool ours = reply && reply->owner == window;
    std::free(reply);
    if (!ours)
        m_owning = false;
    return ours;
}

void SelectionOwner::serve() {
    while (!m_stop) {
        xcb_generic_event_t* event = xcb_wait_for_event(m_connection);
        if (!event)
            return; // the connection is gone
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            if (reinterpret_cast<const xcb_selection_clear_event_t*>(event)->owner == m_window)
                m_owning = false;
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            xcb_atom_t property =
                request->property == XCB_NONE ? request->target : request->property;
            if (request->target == m_targets) {
                const std::array<xcb_atom_t, 4> offered{m_targets, m_utf8, m_textPlain,
                                                        XCB_ATOM_STRING};
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    property, XCB_ATOM_ATOM, 32, offered.size(), offered.data());
            } else if (request->target == m_utf8 || request->target == m_textPlain ||
                       request->target == XCB_ATOM_STRING) {
                std::lock_guard lock(m_mutex);
                const QByteArray& text = m_texts[request->owner];
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                    property, request->target, 8,
                                    static_cast<uint32_t>(text.size()), text.constData());
            } else {
                property = XCB_NONE;
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char*>(&notify));
            xcb_flush(m_connection);
        }
        std::free(event);
    }
}

} // namespace bench
