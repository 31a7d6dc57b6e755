#include "host/x11/X11WindowFrames.h"

#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace host {
namespace {

// How long a window manager is given to tell the frame of a window not shown yet. Openbox
// answers within a millisecond, a busy machine's later; one that offers the request and does
// not answer costs this once a window is opened (the window is then placed without its frame).
constexpr std::chrono::milliseconds kAnswerWait{500};

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* r) {
    return Reply<T>(r, &std::free);
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name) {
    const auto r = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!r || r->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return {data, data + xcb_get_property_value_length(r.get()) / 4};
}

} // namespace

std::unique_ptr<X11WindowFrames> X11WindowFrames::connect() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::unique_ptr<X11WindowFrames>(new X11WindowFrames(c));
}

X11WindowFrames::X11WindowFrames(xcb_connection_t* connection) : m_connection(connection) {
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const char* names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_FRAME_EXTENTS",
                           "_NET_REQUEST_FRAME_EXTENTS"};
    std::uint32_t* atoms[] = {&m_supportingCheck, &m_supported, &m_frameExtents,
                              &m_requestFrameExtents};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] =
            xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    for (int i = 0; i < 4; ++i)
        if (const auto r = reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr)))
            *atoms[i] = r->atom;
}

X11WindowFrames::~X11WindowFrames() {
    xcb_disconnect(m_connection);
}

std::optional<QMarginsF> X11WindowFrames::frameOf(QWindow& window) {
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (xcb_connection_has_error(m_connection) || !windowManagerRuns())
        return std::nullopt;
    const double ratio = window.devicePixelRatio();
    if (auto known = extentsOf(id, ratio))
        return known;
    if (!windowManagerAnswersRequests())
        return std::nullopt;
    waitForExtents(id);
    return extentsOf(id, ratio);
}

bool X11WindowFrames::windowManagerRuns() {
    // A window manager that has ended may leave the root's property behind: the window it
    // names must name itself.
    const std::vector<std::uint32_t> check = cardinals(m_connection, m_root, m_supportingCheck);
    if (check.empty())
        return false;
    const std::vector<std::uint32_t> self = cardinals(m_connection, check[0], m_supportingCheck);
    return !self.empty() && self[0] == check[0];
}

bool X11WindowFrames::windowManagerAnswersRequests() {
    for (const std::uint32_t atom : cardinals(m_connection, m_root, m_supported))
        if (atom == m_requestFrameExtents)
            return true;
    return false;
}

std::optional<QMarginsF> X11WindowFrames::extentsOf(std::uint32_t window, double pixelRatio) {
    const std::vector<std::uint32_t> e = cardinals(m_connection, window, m_frameExtents);
    if (e.size() != 4)
        return std::nullopt;
    // left, right, top, bottom, in the screen's pixels
    return QMarginsF(e[0], e[2], e[1], e[3]) / (pixelRatio > 0 ? pixelRatio : 1.0);
}

void X11WindowFrames::waitForExtents(std::uint32_t window) {
    // Watched on this connection only: the program's own connection keeps its own mask.
    const std::uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &watch);

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = m_requestFrameExtents;
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(m_connection);

    // The answer may have come between the first look and the watch: looked for again first.
    bool told = !cardinals(m_connection, window, m_frameExtents).empty();
    const auto until = std::chrono::steady_clock::now() + kAnswerWait;
    while (!told && !xcb_connection_has_error(m_connection)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                told = told || (change->window == window && change->atom == m_frameExtents);
            }
            std::free(event);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (told || left.count() <= 0)
            break;
        pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&readable, 1, int(left.count()));
    }

    const std::uint32_t none = 0;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection);
}

} // namespace host
