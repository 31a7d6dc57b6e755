#include "tests/kit/SelectionOwner.h"

#include "tests/kit/X11.h"

#include <poll.h>

#include <cstdlib>

using x11::atom;

XcbOwner::XcbOwner(std::vector<Offer> offers, Behaviour behaviour) : m_behaviour(behaviour) {
    m_connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    m_clipboard = atom(m_connection, "CLIPBOARD");
    m_targets = atom(m_connection, "TARGETS");
    m_incr = atom(m_connection, "INCR");
    for (Offer& offer : offers)
        m_offers.push_back({atom(m_connection, offer.target), std::move(offer.data)});

    xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_clipboard), nullptr);
    m_owns = owner && owner->owner == m_window;
    std::free(owner);
    if (m_behaviour != Behaviour::Ignore)
        m_thread = std::thread([this] { serve(); });
}

XcbOwner::~XcbOwner() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    xcb_disconnect(m_connection);
}

bool XcbOwner::stillOwns() {
    // A connection of its own for the question: the serving thread reads the other one.
    xcb_connection_t* asking = xcb_connect(nullptr, nullptr);
    bool owns = false;
    if (!xcb_connection_has_error(asking)) {
        const xcb_atom_t clipboard = atom(asking, "CLIPBOARD");
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            asking, xcb_get_selection_owner(asking, clipboard), nullptr);
        owns = owner && owner->owner == m_window;
        std::free(owner);
    }
    xcb_disconnect(asking);
    return owns;
}

void XcbOwner::serve() {
    const int fd = xcb_get_file_descriptor(m_connection);
    while (!m_stop && !xcb_connection_has_error(m_connection)) {
        pollfd ready{fd, POLLIN, 0};
        ::poll(&ready, 1, 20);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST)
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            else if (type == XCB_PROPERTY_NOTIFY)
                pieceTaken(*reinterpret_cast<xcb_property_notify_event_t*>(event));
            else if (type == XCB_SELECTION_CLEAR && m_behaviour == Behaviour::Retake) {
                xcb_set_selection_owner(m_connection, m_window, m_clipboard, XCB_CURRENT_TIME);
                xcb_flush(m_connection);
                ++m_retakes;
            }
            std::free(event);
        }
        sendDuePiece();
    }
}

void XcbOwner::pieceTaken(const xcb_property_notify_event_t& notify) {
    Trickling& t = m_trickling;
    if (t.requestor == XCB_NONE || notify.window != t.requestor || notify.atom != t.property ||
        notify.state != XCB_PROPERTY_DELETE || !t.waiting)
        return;
    t.waiting = false;
    t.due = std::chrono::steady_clock::now() +
            std::chrono::milliseconds(m_behaviour == Behaviour::Trickle ? kTrickleMs : 0);
}

void XcbOwner::sendDuePiece() {
    Trickling& t = m_trickling;
    if (t.requestor == XCB_NONE || t.waiting || t.finished ||
        std::chrono::steady_clock::now() < t.due)
        return;
    // One byte when trickling, else a full piece; or the empty piece that ends the transfer.
    const qsizetype piece = m_behaviour == Behaviour::Trickle ? 1 : kPieceBytes;
    const auto length = static_cast<uint32_t>(std::min(piece, t.data.size() - t.sent));
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8,
                        length, t.data.constData() + t.sent);
    t.sent += length;
    t.finished = length == 0;
    t.waiting = true;
    xcb_flush(m_connection);
}

void XcbOwner::answer(const xcb_selection_request_event_t& request) {
    xcb_atom_t property = XCB_NONE;
    if (request.target == m_targets) {
        std::vector<xcb_atom_t> list{m_targets};
        for (const Served& offer : m_offers)
            list.push_back(offer.target);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                            request.property, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(list.size()),
                            list.data());
        property = request.property;
    } else {
        ++m_dataRequests;
        if (m_behaviour == Behaviour::ListOnly)
            return; // listed, but the request is never answered
        for (const Served& offer : m_offers) {
            // Data beyond one piece goes in pieces (INCR), as any owner sends it.
            const bool inPieces =
                m_behaviour == Behaviour::Trickle ||
                ((m_behaviour == Behaviour::Serve || m_behaviour == Behaviour::Retake) &&
                 offer.data.size() > kPieceBytes);
            if (offer.target == request.target && inPieces) {
                // Told of the reader's deletions, which ask for the next piece.
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK,
                                             &mask);
                const uint32_t size = static_cast<uint32_t>(offer.data.size());
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                    request.property, m_incr, 32, 1, &size);
                m_trickling = {request.requestor, request.property, offer.target, offer.data};
                property = request.property;
            } else if (offer.target == request.target &&
                       (m_behaviour == Behaviour::Serve || m_behaviour == Behaviour::Retake)) {
                xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor,
                                    request.property, offer.target, 8,
                                    static_cast<uint32_t>(offer.data.size()),
                                    offer.data.constData());
                property = request.property;
            }
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(m_connection);
}
