#include "bench/support/SelectionWatch.h"

#include <xcb/xfixes.h>

#include <poll.h>

#include <cstdlib>

namespace bench {

std::unique_ptr<SelectionWatch> SelectionWatch::connect() {
    std::unique_ptr<SelectionWatch> watch(new SelectionWatch);
    if (!watch->m_x.ok())
        return nullptr;
    xcb_connection_t* c = watch->m_connection = watch->m_x.get();
    watch->m_clipboard = watch->m_x.atom("CLIPBOARD");
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (watch->m_clipboard == XCB_NONE || !xfixes || !xfixes->present)
        return nullptr;
    watch->m_firstEvent = xfixes->first_event;
    std::free(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr));
    watch->m_window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, watch->m_window, watch->m_x.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, watch->m_window, watch->m_clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    watch->owned(); // a round trip: the selection is watched from here on
    return watch;
}

bool SelectionWatch::owned() {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
    const bool owner = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owner;
}

void SelectionWatch::forget() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
        std::free(event);
}

std::optional<SelectionWatch::Clock::time_point>
SelectionWatch::waitTaken(std::chrono::milliseconds timeout) {
    return waitOwnerEvent(true, timeout);
}

std::optional<SelectionWatch::Clock::time_point>
SelectionWatch::waitEmptied(std::chrono::milliseconds timeout) {
    return waitOwnerEvent(false, timeout);
}

std::optional<SelectionWatch::Clock::time_point>
SelectionWatch::waitOwnerEvent(bool wanted, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const auto seen = Clock::now();
            bool match = false;
            if ((event->response_type & 0x7f) == m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                const auto* notify =
                    reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
                const bool taken =
                    notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                    notify->owner != XCB_NONE;
                match = taken == wanted;
            }
            std::free(event);
            if (match)
                return seen;
        }
        if (xcb_connection_has_error(m_connection))
            return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()));
    }
}

bool SelectionWatch::waitState(bool wanted, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (owned() != wanted) {
        if (Clock::now() > deadline || xcb_connection_has_error(m_connection))
            return false;
        pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&ready, 1, 2); // an event about the selection wakes us early
        forget();
    }
    return true;
}

} // namespace bench
